#include "Rtl.IniFiles.h"
#include "LinhaTest.h"
#include "TempDir.h"

#include <QDir>
#include <QFileInfo>

#include <sys/stat.h>
#include <thread>
#include <vector>

using namespace Qt::StringLiterals;

namespace {

const QByteArray kSample =
    "; coment\xe1rio\r\n"
    "[Geral]\r\n"
    "Servidor = localhost  \r\n"
    "porta=3050\r\n"
    "Porta=9999\r\n"
    "Vazio=\r\n"
    ";Comentado=1\r\n"
    "SemIgual\r\n"
    "Caminho=C:\\Dados\\Base.fdb\r\n"
    "Aspas=\"x y\"\r\n"
    "Aspa1='z'\r\n"
    "AspaSo=\"w\r\n"
    "Nome=Jo\xe3o \x80\r\n"
    "\r\n"
    "  [ Outra ]\n"
    "Chave=valor=com=igual\n"
    "Bool1=1\n"
    "BoolSim=True\n"
    "BoolNeg=-1\n"
    "BoolZero=0\n"
    "Hex=$1F\n"
    "Hex2=0x10\n"
    "Espaco= 12 \n"
    "Float=1,5\n"
    "FloatBad=1.5\n"
    "[Vazia]\r\n"
    "[GERAL]\r\n"
    "Extra=so na segunda\r\n";

class IniFiles : public TempDirTest {
protected:
    QString Sample() const { return WriteFile(u"CONFIG.INI"_s, kSample); }
    static mode_t Mode(const QString &path)
    {
        struct stat st{};
        ::stat(QFile::encodeName(path).constData(), &st);
        return st.st_mode & 0777;
    }
};

TEST_F(IniFiles, ReadsAsWindowsDoes)
{
    const TIniFile ini(Sample());
    const struct {
        QString Section, Key, Out;
    } strings[] = {
        {u"Geral"_s, u"Servidor"_s, u"localhost"_s},           // blanks around the value go
        {u"geral"_s, u"SERVIDOR"_s, u"localhost"_s},           // names are case-insensitive
        {u"GERAL"_s, u"Porta"_s, u"3050"_s},                   // the first of two equal keys wins
        {u"Geral"_s, u"Vazio"_s, u""_s},                       // present but empty: not the default
        {u"Geral"_s, u";Comentado"_s, u"<def>"_s},             // a comment line is no key
        {u"Geral"_s, u"Comentado"_s, u"<def>"_s},
        {u"Geral"_s, u"SemIgual"_s, u"<def>"_s},
        {u"Geral"_s, u"Caminho"_s, u"C:\\Dados\\Base.fdb"_s},  // no escapes
        {u"Geral"_s, u"Aspas"_s, u"x y"_s},                    // one enclosing pair of quotes goes
        {u"Geral"_s, u"Aspa1"_s, u"z"_s},
        {u"Geral"_s, u"AspaSo"_s, u"\"w"_s},                   // an unmatched quote stays
        {u"Geral"_s, u"Nome"_s, u"João €"_s},                  // CP1252 on disk
        {u"Outra"_s, u"Chave"_s, u"valor=com=igual"_s},        // a section line with blanks and LF ends
        {u"Geral"_s, u"Extra"_s, u"<def>"_s},                  // only the first section of a name is read
        {u"Nada"_s, u"Chave"_s, u"<def>"_s},
        {u"Outra"_s, u"Servidor"_s, u"<def>"_s},
    };
    for (const auto &c : strings)
        EXPECT_EQ(ini.ReadString(c.Section, c.Key, u"<def>"_s), c.Out) << c.Section.toStdString() << "/" << c.Key.toStdString();

    const struct {
        QString Key;
        int Int;
        bool BoolIfFalse, BoolIfTrue;
    } numbers[] = {
        {u"Bool1"_s, 1, true, true},
        {u"BoolSim"_s, -5, false, true},   // "True" is no integer: the default decides
        {u"BoolNeg"_s, -1, true, true},    // any non-zero integer is true
        {u"BoolZero"_s, 0, false, false},
        {u"Hex"_s, 31, true, true},
        {u"Hex2"_s, 16, true, true},
        {u"Espaco"_s, 12, true, true},     // trimmed before the integer rules
        {u"Float"_s, -5, false, true},
        {u"Falta"_s, -5, false, true},
    };
    for (const auto &c : numbers) {
        EXPECT_EQ(ini.ReadInteger(u"Outra"_s, c.Key, -5), c.Int) << c.Key.toStdString();
        EXPECT_EQ(ini.ReadBool(u"Outra"_s, c.Key, false), c.BoolIfFalse) << c.Key.toStdString();
        EXPECT_EQ(ini.ReadBool(u"Outra"_s, c.Key, true), c.BoolIfTrue) << c.Key.toStdString();
    }
    EXPECT_EQ(ini.ReadFloat(u"Outra"_s, u"Float"_s, 9), 1.5);
    EXPECT_EQ(ini.ReadFloat(u"Outra"_s, u"FloatBad"_s, 9), 9);
    EXPECT_EQ(ini.ReadFloat(u"Outra"_s, u"Falta"_s, 9), 9);

    EXPECT_EQ(ini.ReadSections(), (QStringList{u"Geral"_s, u"Outra"_s, u"Vazia"_s}));
    EXPECT_EQ(ini.ReadSection(u"geral"_s),
              (QStringList{u"Servidor"_s, u"porta"_s, u"Vazio"_s, u"Caminho"_s, u"Aspas"_s, u"Aspa1"_s, u"AspaSo"_s, u"Nome"_s}));
    EXPECT_TRUE(ini.SectionExists(u"OUTRA"_s));
    EXPECT_FALSE(ini.SectionExists(u"Vazia"_s));  // no keys: as good as missing
    EXPECT_FALSE(ini.SectionExists(u"Nada"_s));
    EXPECT_TRUE(ini.ValueExists(u"Geral"_s, u"vazio"_s));
    EXPECT_FALSE(ini.ValueExists(u"Geral"_s, u"Comentado"_s));
}

TEST_F(IniFiles, MissingFileReadsDefaultsAndReadingCreatesNothing)
{
    const QString path = TempFile(u"nada.ini"_s);
    const TIniFile ini(path);
    EXPECT_EQ(ini.ReadString(u"A"_s, u"B"_s, u"d"_s), u"d"_s);
    EXPECT_EQ(ini.ReadInteger(u"A"_s, u"B"_s, 7), 7);
    EXPECT_TRUE(ini.ReadBool(u"A"_s, u"B"_s, true));
    EXPECT_TRUE(ini.ReadSections().isEmpty());
    EXPECT_FALSE(ini.SectionExists(u"A"_s));
    EXPECT_FALSE(QFileInfo::exists(path));
}

TEST_F(IniFiles, WritesInPlaceWithCrLfAndCp1252)
{
    TIniFile ini(Sample());
    ini.WriteString(u"geral"_s, u"PORTA"_s, u"3051"_s);           // the first entry, spelled as in the file
    ini.WriteString(u"Geral"_s, u"Novo"_s, u" Ação  "_s);          // after the section's last line, before the blank one
    ini.WriteBool(u"Outra"_s, u"Bool1"_s, false);
    ini.WriteBool(u"Nova"_s, u"Ligado"_s, true);                   // a missing section goes to the end
    ini.WriteInteger(u"Nova"_s, u"Numero"_s, -42);
    ini.WriteFloat(u"Nova"_s, u"Taxa"_s, 2.25);
    ini.WriteString(u"Nova"_s, u"Texto"_s, u"日本"_s);              // outside CP1252
    ini.DeleteKey(u"Outra"_s, u"FloatBad"_s);
    ini.DeleteKey(u"Outra"_s, u"NaoExiste"_s);
    ini.EraseSection(u"Vazia"_s);
    ini.EraseSection(u"NaoExiste"_s);

    const QByteArray expected =
        "; coment\xe1rio\r\n"
        "[Geral]\r\n"
        "Servidor = localhost  \r\n"
        "porta=3051\r\n"
        "Porta=9999\r\n"
        "Vazio=\r\n"
        ";Comentado=1\r\n"
        "SemIgual\r\n"
        "Caminho=C:\\Dados\\Base.fdb\r\n"
        "Aspas=\"x y\"\r\n"
    "Aspa1='z'\r\n"
    "AspaSo=\"w\r\n"
        "Nome=Jo\xe3o \x80\r\n"
        "Novo= A\xe7\xe3o  \r\n"
        "\r\n"
        "  [ Outra ]\r\n"
        "Chave=valor=com=igual\r\n"
        "Bool1=0\r\n"
        "BoolSim=True\r\n"
        "BoolNeg=-1\r\n"
        "BoolZero=0\r\n"
        "Hex=$1F\r\n"
        "Hex2=0x10\r\n"
        "Espaco= 12 \r\n"
        "Float=1,5\r\n"
        "[GERAL]\r\n"
        "Extra=so na segunda\r\n"
        "[Nova]\r\n"
        "Ligado=1\r\n"
        "Numero=-42\r\n"
        "Taxa=2,25\r\n"
        "Texto=??\r\n";
    EXPECT_EQ(ReadFile(u"CONFIG.INI"_s), expected);

    // Another reader sees every write at once.
    const TIniFile other(ini.FileName());
    EXPECT_EQ(other.ReadString(u"GERAL"_s, u"novo"_s, {}), u"Ação"_s);
    EXPECT_EQ(other.ReadInteger(u"Nova"_s, u"Numero"_s, 0), -42);
    EXPECT_EQ(other.ReadFloat(u"Nova"_s, u"Taxa"_s, 0), 2.25);
    EXPECT_TRUE(other.ReadBool(u"Nova"_s, u"Ligado"_s, false));
    // Nothing is left behind beside the file.
    EXPECT_EQ(QDir(TempPath()).entryList(QDir::Files), QStringList{u"CONFIG.INI"_s});
}

// A file an editor saved in UTF-8 with a byte-order mark: the mark was read as the first line's text
// ("ï»¿[Geral]": the section was never found) and the accents as two letters each. Now the mark is no
// part of the text, what follows it is read as UTF-8 where it is valid UTF-8, and a write keeps the
// file's form; a file without the mark reads and writes as CP1252, as before. So too a file a Windows
// editor saved as "Unicode" (UTF-16, in either byte order by its mark), and one with the UTF-8 mark
// twice (an editor that added its own), which is written back with one.
TEST_F(IniFiles, AFileSavedWithAByteOrderMarkReadsByIt)
{
    // The text in UTF-16 with its mark, byte by byte.
    const auto utf16 = [](bool le, const QString &texto) {
        QByteArray b = le ? QByteArray("\xff\xfe") : QByteArray("\xfe\xff");
        for (const QChar c : texto) {
            const char alto = char(c.unicode() >> 8), baixo = char(c.unicode() & 0xff);
            b += le ? baixo : alto;
            b += le ? alto : baixo;
        }
        return b;
    };
    const QString unicode = u"; comentário\r\n[Geral]\r\nServidor=são\r\nNome=João € 日本\r\n"_s;
    const struct {
        const char *Nome;
        QByteArray Arquivo;
        QStringList Secoes;
        QString Servidor, NomeLido;
        QByteArray Escrito;  // after Novo=Ação € is written to [Geral]
    } casos[] = {
        {"CP1252 with accents", "; coment\xe1rio\r\n[Geral]\r\nServidor=s\xe3o\r\nNome=Jo\xe3o \x80\r\n", {u"Geral"_s}, u"são"_s,
         u"João €"_s, "; coment\xe1rio\r\n[Geral]\r\nServidor=s\xe3o\r\nNome=Jo\xe3o \x80\r\nNovo=A\xe7\xe3o \x80\r\n"},
        {"UTF-8 with accents after the mark",
         "\xef\xbb\xbf; coment\xc3\xa1rio\r\n[Geral]\r\nServidor=s\xc3\xa3o\r\nNome=Jo\xc3\xa3o \xe2\x82\xac \xe6\x97\xa5\xe6\x9c\xac\r\n",
         {u"Geral"_s}, u"são"_s, u"João € 日本"_s,
         "\xef\xbb\xbf; coment\xc3\xa1rio\r\n[Geral]\r\nServidor=s\xc3\xa3o\r\nNome=Jo\xc3\xa3o \xe2\x82\xac \xe6\x97\xa5\xe6\x9c\xac\r\n"
         "Novo=A\xc3\xa7\xc3\xa3o \xe2\x82\xac\r\n"},
        {"no valid UTF-8 after the mark: CP1252", "\xef\xbb\xbf[Geral]\r\nServidor=s\xe3o\r\nNome=Jo\xe3o \x80\r\n", {u"Geral"_s},
         u"são"_s, u"João €"_s, "\xef\xbb\xbf[Geral]\r\nServidor=s\xe3o\r\nNome=Jo\xe3o \x80\r\nNovo=A\xe7\xe3o \x80\r\n"},
        {"the mark alone", "\xef\xbb\xbf", {}, u"<def>"_s, u"<def>"_s, "\xef\xbb\xbf[Geral]\r\nNovo=A\xc3\xa7\xc3\xa3o \xe2\x82\xac\r\n"},
        {"the section on the first line, after the mark", "\xef\xbb\xbf[Geral]\r\nServidor=localhost\r\n", {u"Geral"_s}, u"localhost"_s,
         u"<def>"_s, "\xef\xbb\xbf[Geral]\r\nServidor=localhost\r\nNovo=A\xc3\xa7\xc3\xa3o \xe2\x82\xac\r\n"},
        {"the UTF-8 mark twice", "\xef\xbb\xbf\xef\xbb\xbf[Geral]\r\nServidor=s\xc3\xa3o\r\n", {u"Geral"_s}, u"são"_s, u"<def>"_s,
         "\xef\xbb\xbf[Geral]\r\nServidor=s\xc3\xa3o\r\nNovo=A\xc3\xa7\xc3\xa3o \xe2\x82\xac\r\n"},
        {"UTF-16, little-endian", utf16(true, unicode), {u"Geral"_s}, u"são"_s, u"João € 日本"_s,
         utf16(true, unicode + u"Novo=Ação €\r\n"_s)},
        {"UTF-16, big-endian", utf16(false, unicode), {u"Geral"_s}, u"são"_s, u"João € 日本"_s,
         utf16(false, unicode + u"Novo=Ação €\r\n"_s)},
        {"UTF-16 with its mark twice", utf16(true, QChar(0xFEFF) + u"[Geral]\r\nServidor=são\r\n"_s), {u"Geral"_s}, u"são"_s,
         u"<def>"_s, utf16(true, u"[Geral]\r\nServidor=são\r\nNovo=Ação €\r\n"_s)},
    };
    for (const auto &c : casos) TestLinha::Rodar(c.Nome, [&] {
        TIniFile ini(WriteFile(u"ajustes.ini"_s, c.Arquivo));
        EXPECT_EQ(ini.ReadSections(), c.Secoes);
        EXPECT_EQ(ini.ReadString(u"Geral"_s, u"Servidor"_s, u"<def>"_s), c.Servidor);
        EXPECT_EQ(ini.ReadString(u"Geral"_s, u"Nome"_s, u"<def>"_s), c.NomeLido);
        ini.WriteString(u"Geral"_s, u"Novo"_s, u"Ação €"_s);
        EXPECT_EQ(ReadFile(u"ajustes.ini"_s), c.Escrito);
        EXPECT_EQ(ini.ReadString(u"Geral"_s, u"Novo"_s, {}), u"Ação €"_s);
    });
}

TEST_F(IniFiles, FirstWriteCreatesTheFileWithItsCreationMode)
{
    const mode_t old = ::umask(022);
    const QString secret = TempFile(u"senha.ini"_s);
    TIniFile ini(secret);
    ini.SetCreatePermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    ini.WriteString(u"Login"_s, u"Senha"_s, u"x"_s);
    EXPECT_EQ(Mode(secret), 0600u);
    EXPECT_EQ(ReadFile(u"senha.ini"_s), QByteArray("[Login]\r\nSenha=x\r\n"));

    const QString plain = TempFile(u"plain.ini"_s);
    TIniFile(plain).WriteInteger(u"A"_s, u"B"_s, 1);
    EXPECT_EQ(Mode(plain), 0644u);

    // An existing file keeps its own mode, wider or narrower than the creation mode.
    ::chmod(QFile::encodeName(plain).constData(), 0640);
    TIniFile again(plain);
    again.SetCreatePermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    again.WriteInteger(u"A"_s, u"B"_s, 2);
    EXPECT_EQ(Mode(plain), 0640u);
    EXPECT_EQ(again.ReadInteger(u"A"_s, u"B"_s, 0), 2);
    ::umask(old);
}

TEST_F(IniFiles, WritersInSeveralThreadsLoseNoEntry)
{
    const QString path = TempFile(u"shared.ini"_s);
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&, t] {
            TIniFile ini(path);
            for (int k = 0; k < 25; ++k) ini.WriteInteger(u"T"_s + QString::number(t), u"K"_s + QString::number(k), k);
        });
    for (auto &th : threads) th.join();
    const TIniFile ini(path);
    for (int t = 0; t < 4; ++t) {
        ASSERT_EQ(ini.ReadSection(u"T"_s + QString::number(t)).size(), 25) << t;
        EXPECT_EQ(ini.ReadInteger(u"T"_s + QString::number(t), u"K24"_s, -1), 24);
    }
}

TEST_F(IniFiles, WriteToAMissingFolderRaises)
{
    const QString path = TempFile(u"naoha/config.ini"_s);
    TIniFile ini(path);
    try {
        ini.WriteString(u"A"_s, u"B"_s, u"C"_s);
        ADD_FAILURE();
    } catch (const EIniFileException &e) {
        EXPECT_EQ(e.Message(), u"Unable to write to "_s + path);
    }
}

}  // namespace
