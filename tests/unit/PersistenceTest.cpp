// Saving and restoring the configuration: the form-file format, and what the control
// writes into and reads from its property bag.
#include "TestSupport.h"
#include "veltra/FormFile.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace veltra {
namespace {

using ::testing::ElementsAre;
using ::testing::Field;

TEST(FormFileFormat, ReadsSectionsKeysAndEveryKindOfValue) {
    std::vector<FormFileProblem> problems;
    auto form = FormFile::parse("# a form\r\n"
                                "[Cidade]\r\n"
                                "  NomeTabela = \"Cidades \\\"MG\\\"\\r\\n\"\r\n"
                                "sMaxLength = -5\n"
                                "Escala=2.5\n"
                                "Font = \"Tahoma\", 8.25, -1, 0, -1, 0, 1\n"
                                "[Outro]\n"
                                "x = 1\n",
                                problems);
    EXPECT_TRUE(problems.empty());
    ASSERT_EQ(form.sections().size(), 2u);
    auto& cidade = form.section("Cidade");
    EXPECT_EQ(cidade.ReadProperty(u"NomeTabela", {}), Variant(u"Cidades \"MG\"\r\n"));
    EXPECT_EQ(cidade.ReadProperty(u"sMaxLength", {}).toInteger(), -5);
    EXPECT_EQ(cidade.ReadProperty(u"Escala", {}).toDouble(), 2.5);
    EXPECT_EQ(cidade.ReadProperty(u"Ausente", u"padrão"), Variant(u"padrão"));
    const auto font = cidade.ReadProperty(u"Font", {}).toFont();
    EXPECT_EQ(font->Name(), u"Tahoma");
    EXPECT_EQ(font->Size(), 8.25f);
    EXPECT_TRUE(font->Bold());
    EXPECT_TRUE(font->Underline());
    EXPECT_FALSE(font->Italic());
    EXPECT_EQ(font->Charset(), 1);
}

TEST(FormFileFormat, ReportsEachMalformedLineAndKeepsTheRest) {
    std::vector<FormFileProblem> problems;
    auto form = FormFile::parse("chave = 1\n"
                                "[Veltra1\n"
                                "[Veltra1]\n"
                                "sem igual\n"
                                "Text = \"aberto\n"
                                "sMaxLength = quarenta\n"
                                "Font = \"Arial\", 12\n"
                                "Font = \"Arial\", x, 0, 0, 0, 0, 0\n"
                                "Text = \"a\" \"b\"\n"
                                " = 3\n"
                                "Escape = \"\\q\"\n"
                                "NomeTabela = \"Cidades\"\n"
                                "Connect =\n",
                                problems);
    EXPECT_THAT(problems,
                ElementsAre(Field(&FormFileProblem::line, 1), Field(&FormFileProblem::line, 2),
                            Field(&FormFileProblem::line, 4), Field(&FormFileProblem::line, 5),
                            Field(&FormFileProblem::line, 6), Field(&FormFileProblem::line, 7),
                            Field(&FormFileProblem::line, 8), Field(&FormFileProblem::line, 9),
                            Field(&FormFileProblem::line, 10), Field(&FormFileProblem::line, 11),
                            Field(&FormFileProblem::line, 13)));
    EXPECT_EQ(problems[0].message, "chave 'chave' fora de uma seção [Nome]");
    EXPECT_EQ(problems[4].message,
              "valor inválido 'quarenta': use um número ou um texto entre aspas");
    ASSERT_EQ(form.sections().size(), 1u);
    EXPECT_EQ(form.sections()[0].values().size(), 1u);
    EXPECT_EQ(form.section("Veltra1").ReadProperty(u"NomeTabela", {}), Variant(u"Cidades"));
}

TEST(FormFileFormat, WritesWhatItReadsBack) {
    FormFile form;
    auto& section = form.section("Veltra1");
    section.WriteProperty(u"Text", u"São \"Paulo\"\t\\", {});
    section.WriteProperty(u"Enabled", true, {});
    section.WriteProperty(u"Locked", false, {});
    section.WriteProperty(u"ForeColor", -2147483640, {});
    section.WriteProperty(u"Font", Font::make(u"Tahoma", 8.25f, true), {});
    section.WriteProperty(u"Text", u"second", {});
    const std::string text = form.text();
    EXPECT_EQ(text, "[Veltra1]\nText = \"second\"\nEnabled = -1\nLocked = 0\n"
                    "ForeColor = -2147483640\nFont = \"Tahoma\", 8.25, -1, 0, 0, 0, 0\n");
    std::vector<FormFileProblem> problems;
    auto again = FormFile::parse(text, problems);
    EXPECT_TRUE(problems.empty());
    EXPECT_EQ(again.text(), text);
}

class SavedProperties : public ::testing::Test {
  protected:
    Veltra& control() { return recorded.form.control(); }
    testing::RecordedForm recorded;
    testing::MemoryBag bag;
};

TEST_F(SavedProperties, AnEmptyBagRestoresTheDefaults) {
    recorded.form.restoreInstance(bag);
    auto& c = control();
    EXPECT_FALSE(c.FontAuto());
    EXPECT_FALSE(c.sSempreMaiusculas() || c.sLetraCapital() || c.sNuncaVazio() ||
                 c.sAutoEnterTab() || c.sAutoEnterClick() || c.sTirarAcento() || c.sApenasLetras());
    EXPECT_EQ(c.sMaxLength(), 0);
    EXPECT_EQ(c.Connect(), u"Access");
    EXPECT_TRUE(c.Enabled());
    EXPECT_FALSE(c.Locked());
    EXPECT_EQ(c.ForeColor(), CorDoTextoDaJanela);
    EXPECT_EQ(c.Font()->Name(), u"MS Sans Serif"); // the host's ambient font
    EXPECT_EQ(c.Text(), u"");
    EXPECT_EQ(c.x4_BoundColumn(), u"");
    EXPECT_EQ(c.x3_ListField(), u"");
    EXPECT_EQ(recorded.form.textBox().Text(), u"");
    // Nothing is checked or notified on the way in.
    for (const auto& line : recorded.lines)
        EXPECT_FALSE(line.starts_with("changed") || line.starts_with("msgbox")) << line;
}

// The restore reads the keys in its own order: the options first, then the child
// controls' values, the list field after the bound column, the tool tip; the extra columns
// last, after the original 23 keys.
TEST_F(SavedProperties, RestoresTheKeysInTheirOrder) {
    struct OrderBag final : PropertyBag {
        std::vector<std::string> keys;
        Variant ReadProperty(const String& key, const Variant& d) override {
            keys.push_back(toUtf8(key));
            return d;
        }
        void WriteProperty(const String&, const Variant&, const Variant&) override {}
    } order;
    recorded.form.restoreInstance(order);
    EXPECT_THAT(order.keys,
                ElementsAre("sAutoEnterTab", "sAutoEnterClick", "sTirarAcento", "sSempreMaiusculas",
                            "sApenasLetras", "sLetraCapital", "ForeColor", "Enabled", "Font",
                            "Locked", "Text", "BoundColumn", "Connect", "DatabaseName", "ListField",
                            "sMaxLength", "DataFields", "NomeTabela", "ToolTipText2", "sNuncaVazio",
                            "yValorAuxiliar", "yCampoAuxiliar", "yTabelaAuxiliar",
                            "OutrasColunas"));
}

// A new control saves the original 23 keys, each with its default, and nothing else: a form
// that does not use the extra columns is saved as it always was.
TEST_F(SavedProperties, ANewControlWritesEveryKeyWithItsDefault) {
    struct DefaultsBag final : PropertyBag {
        std::vector<std::string> keys;
        int different = 0;
        Variant ReadProperty(const String&, const Variant& d) override { return d; }
        void WriteProperty(const String& key, const Variant& value, const Variant& d) override {
            keys.push_back(toUtf8(key));
            if (!(value == d) && toUtf8(key) != "Font")
                ++different;
        }
    } defaults;
    recorded.form.restoreInstance(bag); // defaults everywhere, text empty
    control().WriteProperties(defaults);
    EXPECT_THAT(defaults.keys,
                ElementsAre("ForeColor", "Enabled", "Font", "Locked", "Text", "sAutoEnterTab",
                            "sAutoEnterClick", "sTirarAcento", "sSempreMaiusculas", "sApenasLetras",
                            "sLetraCapital", "BoundColumn", "Connect", "DatabaseName", "ListField",
                            "sMaxLength", "DataFields", "NomeTabela", "ToolTipText2", "sNuncaVazio",
                            "yValorAuxiliar", "yCampoAuxiliar", "yTabelaAuxiliar"));
    EXPECT_EQ(defaults.different, 0);
}

TEST_F(SavedProperties, RestoreSkipsTheChecksOfTheLets) {
    bag.values = {{u"sSempreMaiusculas", -1},   {u"sLetraCapital", -1},
                  {u"ToolTipText2", u" abc "},  {u"DatabaseName", u"/nao/existe.db"},
                  {u"NomeTabela", u"Clientes"}, {u"yTabelaAuxiliar", u"Clientes"},
                  {u"sMaxLength", 99999},       {u"Enabled", u"talvez"},
                  {u"DataFields", u"a;b"}};
    recorded.form.restoreInstance(bag);
    auto& c = control();
    EXPECT_TRUE(c.sSempreMaiusculas());
    EXPECT_TRUE(c.sLetraCapital());
    EXPECT_EQ(c.ToolTipText2(), u" abc ");
    EXPECT_EQ(recorded.form.comboBox().toolTip(), u" abc ");
    EXPECT_EQ(c.x1_DatabaseName(), u"/nao/existe.db");
    EXPECT_EQ(c.yTabelaAuxiliar(), u"Clientes");
    EXPECT_EQ(c.sMaxLength(), 0); // beyond 16 bits: left as it was
    EXPECT_TRUE(c.Enabled());     // not a Boolean: left as it was
    EXPECT_TRUE(recorded.lines.empty() ||
                recorded.lines == std::vector<std::string>{"event Change"});
    testing::MemoryBag saved;
    c.WriteProperties(saved);
    EXPECT_EQ(saved.values[u"DataFields"], Variant(u"a;b"));
    EXPECT_EQ(saved.values[u"ToolTipText2"], Variant(u" abc "));
    EXPECT_FALSE(saved.values.contains(u"FontAuto"));
    EXPECT_FALSE(saved.values.contains(u"sListaSoResultado"));
}

TEST_F(SavedProperties, AnEmptiedBoundColumnIsSavedAsThePlaceholder) {
    control().x4_BoundColumn(u"");
    control().WriteProperties(bag);
    EXPECT_EQ(bag.values[u"BoundColumn"], Variant(u"xnadas"));
    recorded.form.restoreInstance(bag);
    EXPECT_EQ(control().x4_BoundColumn(), u"xnadas");
}

// A server's password comes from libpq's own means: a connection string that carries one
// is saved without it, whatever its spelling and whichever property holds it; one that
// libpq cannot read is not saved at all, since where its password is cannot be told.
TEST_F(SavedProperties, AServerPasswordIsNeverSaved) {
#ifndef VELTRA_POSTGRESQL
    GTEST_SKIP() << "built without the PostgreSQL engine";
#endif
    const std::pair<const char16_t*, const char16_t*> names[] = {
        {u"host=db1 password='se cr\\'eto' dbname=clientes user=ana",
         u"user='ana' dbname='clientes' host='db1'"},
        {u"host=db1\tpassword=segredo", u"host='db1'"},
        {u"postgresql://ana:segredo@db1/clientes?password=x&sslmode=require",
         u"user='ana' dbname='clientes' host='db1' sslmode='require'"},
        {u"postgresql://ana:%73egredo@db1/c?%70assword=x&sslpassword=chave",
         u"user='ana' dbname='c' host='db1'"},
        {u"dbname=senhas user=passwordless", u"user='passwordless' dbname='senhas'"},
        {u"host=db1 dbname=clientes PASSWORD = segredo", u""},
        {u"host=db1 segredo", u""},
        {u"clientes", u"clientes"},
    };
    control().Connect(u"PostgreSQL");
    for (const auto& [given, saved] : names) {
        control().x1_DatabaseName(given);
        control().WriteProperties(bag);
        EXPECT_EQ(bag.values[u"DatabaseName"], Variant(saved)) << toUtf8(given);
    }
    control().Connect(u"postgresql;password=segredo sslmode=require");
    control().WriteProperties(bag);
    EXPECT_EQ(bag.values[u"Connect"], Variant(u"postgresql;sslmode='require'"));
    control().Connect(u"PostgreSQL;host=db1 segredo");
    control().WriteProperties(bag);
    EXPECT_EQ(bag.values[u"Connect"], Variant(u"PostgreSQL"));
}

} // namespace
} // namespace veltra
