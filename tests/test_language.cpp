/*
 * Checks the program's wording in its two languages. messageText must give exactly the expected
 * Spanish and English for messages built from a Mention with values filled in. Every Msg that
 * takes no Mention must come out whole, with nothing left to fill. Through FormTest, the stored
 * "Idioma/Idioma" value must set the buttons, menu items and device-grid headers at start and when
 * the menu switches language, with the choice written to the INI file at iniPath().
 * languageFromSetting must turn stored numbers into table rows.
 */
#include "form_fixture.h"
#include "text/texts.h"

#include <QMenu>
#include <QPushButton>

#include <array>

// Each Case pairs one LogMessage with its exact text in both languages, and the trace names a
// failing row by its English text.
TEST(Texts, MessagesAreFormattedInBothLanguages)
{
    struct Case {
        LogMessage message;
        const char* spanish;
        const char* english;
    };
    // The UpdateMode rows show the version format: major, a dot, then the minor in at least two
    // digits (1,5 gives "1.05"; 2,10 gives "2.10"), with negative values keeping their signs
    // (-128,-1 gives "-128.-1"). CrcLine prints uppercase hex without a prefix, the same in both
    // languages, and the "\r\n" in the expected texts must be kept as is.
    const std::array<Case, 9> cases = {{
        {Mention::UpdateMode{1, 5}, "QORV en modo Actualización\r\nQORV Firmware Version: 1.05",
         "QORV in update mode\r\nQORV Firmware Version: 1.05"},
        {Mention::UpdateMode{2, 10}, "QORV en modo Actualización\r\nQORV Firmware Version: 2.10",
         "QORV in update mode\r\nQORV Firmware Version: 2.10"},
        {Mention::UpdateMode{-128, -1}, "QORV en modo Actualización\r\nQORV Firmware Version: -128.-1",
         "QORV in update mode\r\nQORV Firmware Version: -128.-1"},
        {Mention::CrcLine{0xBEEF, 0xAB}, "crc=BEEF crcT=AB", "crc=BEEF crcT=AB"},
        {Mention::HexFileRefused{QStringLiteral("C:\\fw.hex")}, "C:\\fw.hex no es un firmware válido para el QORV.",
         "C:\\fw.hex is not a valid firmware for QORV."},
        {Mention::UpdateStep{UpdateStep::Verifying}, "Verificando\r\n", "verifying\r\n"},
        {Mention::UpdateStep{UpdateStep::VerifyFailed}, "Error en la verificación", "Verification failed"},
        {Mention::FirmwareProblem{FirmwareProblem::Checksum, 7},
         "Línea 7: suma de comprobación incorrecta.", "Line 7: wrong checksum."},
        {Mention::UpdateStopped{UpdateStop::NoAnswer}, "Actualización detenida: el QORV no responde",
         "Update stopped: the QORV does not answer"},
    }};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.english);
        EXPECT_EQ(messageText(c.message, UiLanguage::Spanish), QString::fromUtf8(c.spanish));
        EXPECT_EQ(messageText(c.message, UiLanguage::English), QString::fromUtf8(c.english));
    }
}

// A message built from its Msg alone is worded whole: every message whose text
// has a blank to fill is one built from its Mention, in every language.
TEST(Texts, MessagesWithoutMentionHaveNothingLeftToFill)
{
    // These two fixed checks make sure the sweep is real: WrongAck needs a Mention and
    // ConfigReceived does not, so a mentions() that gave the same answer for every Msg fails here.
    EXPECT_TRUE(LogMessage::mentions(Msg::WrongAck));
    EXPECT_FALSE(LogMessage::mentions(Msg::ConfigReceived));
    // Visits every value from 0 up to and including UpdateNotCancellable; values past it are not
    // visited by this loop.
    for (int i = 0; i <= static_cast<int>(Msg::UpdateNotCancellable); ++i) {
        const Msg message = static_cast<Msg>(i);
        if (LogMessage::mentions(message))
            continue;
        // In each language of kLanguages the text must be non-empty and hold no '%', the mark of
        // an argument never filled.
        for (const LanguageInfo& language : kLanguages) {
            const QString text = messageText(message, language.language);
            SCOPED_TRACE(text.toStdString());
            EXPECT_FALSE(text.isEmpty());
            EXPECT_FALSE(text.contains(QLatin1Char('%')));
        }
    }
}

// The stored 1 is written before start(), so the window must take its captions from it while it is
// built.
TEST_F(FormTest, EnglishAtStartChangesEveryCaption)
{
    storeSetting(QStringLiteral("Idioma/Idioma"), 1);
    start();
    const std::vector<QString> captions = {form->botonConectar->text(), form->botonFVer->text(),
                                           form->botonHexFile->text(),  form->botonTodo->text(),
                                           form->botonEnviar->text(),   form->botonRecibir->text(),
                                           form->botonAbrir->text(),    form->botonGuardar->text()};
    // The captions are compared as one vector, so a failure shows all eight at once.
    EXPECT_EQ(captions, (std::vector<QString>{"Connect", "Current version", "Hex File", "Update", "Send", "Receive",
                                              "Open", "Save"}));
    EXPECT_EQ(form->Idioma1->title(), QStringLiteral("&Language")) << "Language, with Alt+L";
    EXPECT_EQ(form->Espaol1->text(), QStringLiteral("Spanish"));
    EXPECT_EQ(form->English1->text(), QStringLiteral("English"));
    QStringList headers;
    // Six grid columns; the last header is meant to be empty.
    for (int c = 0; c < 6; ++c)
        headers << form->deviceModel().headerCell(c).text;
    EXPECT_EQ(headers, (QStringList{"VID & PID", "Device", "Serial num", "Ports", "Color", ""}));
}

TEST_F(FormTest, SwitchingLanguagesStoresTheChoiceAndKeepsOldLines)
{
    start();
    // After this trigger the file holds 0, so choosing Spanish stores its number like any other
    // choice.
    form->Espaol1->trigger();
    EXPECT_EQ(form->botonHexFile->text(), QStringLiteral("Archivo Hex"));
    // Menu items follow the current language rather than each naming itself in its own: in Spanish
    // the English item reads "Inglés".
    EXPECT_EQ(form->English1->text(), QString::fromUtf8("Inglés"));
    EXPECT_EQ(QSettings(iniPath(), QSettings::IniFormat).value(QStringLiteral("Idioma/Idioma")).toInt(), 0);

    form->English1->trigger();
    EXPECT_EQ(QSettings(iniPath(), QSettings::IniFormat).value(QStringLiteral("Idioma/Idioma")).toInt(), 1);
    QTest::mouseClick(form->botonConectar, Qt::LeftButton);
    // mid(2) skips the title and the blank line. The start's line stays in Spanish while the
    // click's line is in English: lines already written keep their language.
    EXPECT_EQ(logLines().mid(2), (QStringList{"QORV desconectado", "QORV offline"}));
    EXPECT_EQ(form->deviceModel().headerCell(3).text, QStringLiteral("Ports"));
}

TEST_F(FormTest, FailedLanguageWriteChangesNothing)
{
    // The language write fails, so there is one error box, and the language and captions stay
    // Spanish: a switch is applied only once it has been stored.
    makeSettingsUnwritable();
    start();
    form->English1->trigger();
    EXPECT_EQ(dialogs.errors.size(), 1u);
    EXPECT_EQ(form->session().preferences().language(), UiLanguage::Spanish);
    EXPECT_EQ(form->botonConectar->text(), QStringLiteral("Conectar"));
}

// Settings files edited by hand: read and written with no false error, the
// language applied at start and a colour pick stored.
TEST_F(FormTest, HandEditedSettingsFileGivesNoFalseError)
{
    struct Case {
        const char* name;
        QByteArray text;
    };
    // Each file still has Idioma=1 under [Idioma], so any case that fails to give English captions
    // points to how that file was read.
    const std::array<Case, 5> cases = {{
        {"comment line", "# my settings\n[Idioma]\nIdioma=1\n"},
        {"byte-order mark", "\xEF\xBB\xBF[Idioma]\nIdioma=1\n"},
        {"line without =", "[Idioma]\nhello\nIdioma=1\n"},
        {"CR LF", "[Idioma]\r\nIdioma=1\r\n"},
        {"unknown section", "[Mine]\nx=2\n[Idioma]\nIdioma=1\n"},
    }};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The window and the error list are reset so each case starts from its own file alone.
        form.reset();
        dialogs.errors.clear();
        QDir().mkpath(workFolder());
        QFile ini(iniPath());
        ASSERT_TRUE(ini.open(QIODevice::WriteOnly | QIODevice::Truncate));
        ini.write(c.text);
        ini.close();
        start();
        EXPECT_EQ(form->botonConectar->text(), QStringLiteral("Connect"));
        // A colour answer is queued, then the click on SGN row 0, column 4 asks for it.
        // QColor(0x11,0x22,0x33) is stored as 0x332211: red in the low byte and blue in the high
        // byte.
        dialogs.colorAnswers.push_back(QColor(0x11, 0x22, 0x33));
        clickCell(form->SGN, 0, 4);
        // The streamed front() is evaluated only when the check fails, which is when errors is
        // non-empty.
        EXPECT_TRUE(dialogs.errors.empty()) << dialogs.errors.front().toStdString();
        EXPECT_EQ(QSettings(iniPath(), QSettings::IniFormat).value(QStringLiteral("Colores/color1")).toInt(), 0x332211);
    }
}

// The stored number names a row of the language table; any other number has
// always meant English.
TEST(Languages, StoredNumberNamesItsRow)
{
    // Out-of-range values include 1<<40, beyond a 32-bit int. Cut down to 32 bits it would read as
    // 0 and give Spanish, so the long long parameter has to keep the full value.
    const std::pair<long long, UiLanguage> cases[] = {
        {0, UiLanguage::Spanish}, {1, UiLanguage::English},       {2, UiLanguage::English},
        {-1, UiLanguage::English}, {1LL << 40, UiLanguage::English},
    };
    for (const auto& [stored, language] : cases)
        EXPECT_EQ(languageFromSetting(stored), language) << stored;
    // A round trip: each table row's own number gives back that row.
    for (const LanguageInfo& row : kLanguages)
        EXPECT_EQ(languageFromSetting(static_cast<long long>(row.language)), row.language);
}
