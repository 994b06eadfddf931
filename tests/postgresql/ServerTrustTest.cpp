// What a session on the server never lets through: a statement or a lookup outside a
// read-only transaction of its own, a time limit read other than as the server reads it,
// a password in a message, a row that grows the client's memory without bound, and
// indexes whose long names would make one drop the other.
#include "ServerSupport.h"
#include "TestSupport.h"
#include "veltra/Error.h"
#include "veltra/data/DataControl.h"

#include <fstream>
#include <regex>
#include <set>

namespace veltra {
namespace {

using testing::Administrator;
using testing::HangingNetwork;
using testing::serverFolder;

constexpr const char* kDatabase = "confianca";

class ServerTrust : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        Administrator server("postgres");
        server.run("DROP DATABASE IF EXISTS confianca WITH (FORCE)");
        server.run("CREATE DATABASE confianca TEMPLATE template0 ENCODING 'UTF8'");
        Administrator database(kDatabase);
        database.run("CREATE TABLE Nomes (Id integer PRIMARY KEY, Nome text)");
        database.run("INSERT INTO Nomes SELECT i, 'Nome ' || lpad(i::text, 4, '0') "
                     "FROM generate_series(1, 500) AS i");
    }

    static void point(DataControl& source, const String& name = fromUtf8(kDatabase),
                      const String& connect = u"PostgreSQL") {
        source.Connect(connect);
        source.DatabaseName(name);
    }
    static Error errorOf(DataControl& source, const String& statement) {
        source.RecordSource(statement);
        try {
            source.Refresh();
        } catch (const Error& error) {
            return error;
        }
        return Error(ErrorNumber::OtherFailure, "no error");
    }
};

// The statements that the control's server sessions ran, as the server's log has them:
// for each, whether a transaction of the session's own was open.
std::vector<std::pair<std::string, bool>> loggedStatements(std::size_t from) {
    std::ifstream log(serverFolder() + "/server.log");
    log.seekg(static_cast<std::streamoff>(from));
    static const std::regex line(R"(\[(\d+)\] LOG:  (?:statement|execute [^:]*): (.*))");
    std::vector<std::pair<std::string, std::string>> lines; // process, statement
    std::set<std::string> sessions; // the processes that opened the control's transactions
    for (std::string text; std::getline(log, text);) {
        std::smatch match;
        if (!std::regex_search(text, match, line))
            continue;
        lines.emplace_back(match[1], match[2]);
        if (lines.back().second.starts_with("BEGIN ISOLATION LEVEL REPEATABLE READ READ ONLY"))
            sessions.insert(match[1]);
    }
    std::map<std::string, bool> open;
    std::vector<std::pair<std::string, bool>> statements;
    for (const auto& [process, statement] : lines) {
        if (!sessions.contains(process))
            continue;
        if (statement.starts_with("BEGIN"))
            open[process] = true;
        else if (statement.starts_with("COMMIT") || statement.starts_with("ROLLBACK"))
            open[process] = false;
        else
            statements.emplace_back(statement, open[process]);
    }
    return statements;
}

std::size_t logSize() {
    std::ifstream log(serverFolder() + "/server.log", std::ios::ate);
    return static_cast<std::size_t>(log.tellg());
}

// A lookup of the rows on show after a refresh that failed, the catalogue read on
// connecting and a plan: none runs in autocommit.
TEST_F(ServerTrust, EveryStatementAndLookupRunsInAReadOnlyTransactionOfItsOwn) {
    Administrator(kDatabase).run("ALTER DATABASE confianca SET log_statement = 'all'");
    const auto from = logSize();
    {
        DataControl source;
        point(source);
        source.RecordSource(u"SELECT Id, Nome FROM Nomes ORDER by Nome");
        source.Refresh();
        const auto shown = source.rows();
        EXPECT_EQ(errorOf(source, u"SELECT Nome FROM Nomes WHERE").number(),
                  ErrorNumber::SyntaxError);
        EXPECT_EQ(errorOf(source, u"SELECT Apelido FROM Nomes").number(),
                  ErrorNumber::UnknownColumn);
        const auto found = shown->findFirst(1, u"Nome 0450");
        ASSERT_TRUE(found);
        EXPECT_EQ((*found)[0].toText(), u"450");
        (void)source.queryPlan(u"SELECT Id FROM Nomes WHERE Nome like 'x*'");
    }
    Administrator(kDatabase).run("ALTER DATABASE confianca RESET log_statement");
    const auto statements = loggedStatements(from);
    bool lookedUp = false;
    for (const auto& [statement, inTransaction] : statements) {
        EXPECT_TRUE(inTransaction) << statement;
        lookedUp = lookedUp || statement.find("veltra_lookup") != std::string::npos;
    }
    EXPECT_TRUE(lookedUp);
    EXPECT_GT(statements.size(), 5u);
}

// "1min" is a minute: the client waits for the server that long, not for a millisecond.
TEST_F(ServerTrust, AStatementTimeLimitWithAUnitIsReadAsTheServerReadsIt) {
    HangingNetwork network;
    DataControl source;
    point(source,
          fromUtf8("host=127.0.0.1 port=" + std::to_string(network.port()) + " dbname=confianca"),
          u"PostgreSQL;options='-c statement_timeout=1min'");
    source.RecordSource(u"SELECT Id, Nome FROM Nomes ORDER by Nome");
    source.Refresh();
    network.hang();
    std::thread recovery([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(1500));
        network.recover();
    });
    source.RecordSource(u"SELECT Id, Nome FROM Nomes WHERE Nome like 'nome 02*' ORDER by Nome");
    EXPECT_NO_THROW(source.Refresh());
    recovery.join();
    EXPECT_EQ(source.rows()->row(0)[1].toText(), u"Nome 0200");
}

// Whatever libpq makes of a connection string, a password in it is not repeated.
TEST_F(ServerTrust, APasswordNeverAppearsInAMessage) {
    for (const char* name : {"host=127.0.0.1 dbname=confianca user=senha password=segredo-1",
                             "host=127.0.0.1 dbname=confianca segredo-3",
                             "postgresql://senha:segredo-4@127.0.0.1:1/confianca?x=y",
                             "host=127.0.0.1 port=1 password='segredo-5' dbname=confianca"}) {
        DataControl source;
        point(source, fromUtf8(name));
        const std::string message = errorOf(source, u"SELECT 1").what();
        EXPECT_EQ(message.find("segredo"), std::string::npos) << message;
    }
    const std::string command = std::string(VELTRA_INDEX_TOOL) +
                                " --postgresql 'dbname=confianca segredo-6' Nomes Nome 2>&1; " +
                                VELTRA_INDEX_TOOL +
                                " --postgresql 'dbname=confianca user=senha host=127.0.0.1 "
                                "password=segredo-7' Nomes Nome 2>&1";
    FILE* output = ::popen(command.c_str(), "r");
    std::string printed;
    for (int c = 0; (c = std::fgetc(output)) != EOF;)
        printed += static_cast<char>(c);
    ::pclose(output);
    EXPECT_EQ(printed.find("segredo"), std::string::npos) << printed;
    EXPECT_NE(printed.find("veltra-index"), std::string::npos) << printed;
}

// A row past the bound ends the statement with its own error; the rows before it come.
TEST_F(ServerTrust, ARowPastTheBoundEndsItsStatement) {
    Administrator database(kDatabase);
    database.run("DROP TABLE IF EXISTS Grandes");
    database.run("CREATE TABLE Grandes (Id integer PRIMARY KEY, Nome text)");
    database.run("INSERT INTO Grandes VALUES (1, 'pequeno'), (2, repeat('x', 2000000))");
    DataControl source;
    point(source);
    source.RecordSource(u"SELECT Id, Nome FROM Grandes WHERE Id = 1");
    EXPECT_NO_THROW(source.Refresh());
    EXPECT_EQ(errorOf(source, u"SELECT Id, Nome FROM Grandes ORDER by Id").number(),
              ErrorNumber::RecordTooLarge);
}

// Names that the server cuts at 63 bytes: each index keeps its own, and both are there.
TEST_F(ServerTrust, LongTableAndColumnNamesKeepBothIndexes) {
    const std::string table = "tabela_de_nomes_com_um_nome_muito_longo_para_o_servidor_guardar";
    const std::string column = "coluna_com_nome_igualmente_longo_demais_para_caber";
    Administrator database(kDatabase);
    database.run("DROP TABLE IF EXISTS " + table);
    database.run("CREATE TABLE " + table + " (Id integer PRIMARY KEY, " + column + " text)");
    const std::string command = std::string(VELTRA_INDEX_TOOL) +
                                " --postgresql dbname=" + kDatabase + " " + table + " " + column +
                                " Id >/dev/null";
    ASSERT_EQ(std::system(command.c_str()), 0);
    ASSERT_EQ(std::system(command.c_str()), 0); // made again, as after an upgrade
    EXPECT_EQ(database.value("SELECT count(*) FROM pg_indexes WHERE tablename = '" + table +
                             "' AND indexname LIKE '%veltra%'"),
              "2");
}

} // namespace
} // namespace veltra
