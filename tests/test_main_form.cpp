/*
 * Checks the main window, TMainForm, through the FormTest fixture. Its subjects are: the
 * design-time layout and captions, the Tab order, the start-up log and which buttons are enabled
 * with no router or a router in routes or update mode, the timer's idle slowdown, first-run
 * loading of the default configuration, the stored language, and settings that cannot be written.
 * Most tests drive a simulated router with plugIn and tick(). They answer file and colour dialogs
 * from queued answers (openAnswers, saveAnswers, colorAnswers) and read back what the window asked
 * or reported (errors, questions, filters, folders). Further tests cover log formatting, opening
 * and saving files, receive and send, choosing a hex file, a full firmware update, and that the
 * pictures shipped and carried equal what the code draws.
 */
#include "form_fixture.h"
#include "hex_helpers.h"
#include "ui/group_box.h"
#include "ui/pictures.h"

#include <QFontDatabase>
#include <QFontInfo>
#include <QMenu>
#include <QMap>
#include <QMenuBar>
#include <QPushButton>
#include <QResource>
#include <QTest>

#include <array>


TEST_F(FormTest, WindowLayoutAtStart)
{
    startWith(ConfigImage::empty());
    form->show();
    // "[*]" is Qt's placeholder for the modified mark, shown only while isWindowModified() is
    // true, which it is not right after start.
    EXPECT_EQ(form->windowTitle(), QStringLiteral("Marbeno Soft  - QORV Config[*]")) << "the mark shows only while modified";
    EXPECT_FALSE(form->isWindowModified());
    EXPECT_EQ(form->clientArea()->size(), QSize(884, 529));
    EXPECT_FALSE(form->windowIcon().isNull());
    EXPECT_EQ(form->windowIcon().availableSizes().size(), 4);

    struct Control {
        QWidget* widget;
        QRect geometry;
        const char* caption;
        bool enabled;
    };
    // geometry() is relative to each widget's parent, so small offsets such as (13, 17) are places
    // inside a parent, not in the window. With no router plugged, only the hex-file, update, send
    // and receive buttons start disabled.
    const std::array<Control, 13> controls = {{
        {form->botonConectar, {8, 28, 75, 25}, "Conectar", true},
        {form->LMDGroupBox1, {104, 11, 289, 52}, nullptr, true},
        {form->botonFVer, {13, 17, 84, 25}, "Versión actual", true},
        {form->botonHexFile, {112, 17, 75, 25}, "Archivo HEX", false},
        {form->botonTodo, {203, 17, 75, 25}, "Actualizar", false},
        {form->LMDGroupBox2, {418, 11, 383, 52}, nullptr, true},
        {form->botonEnviar, {15, 17, 75, 25}, "Enviar", false},
        {form->botonRecibir, {97, 17, 75, 25}, "Recibir", false},
        {form->botonAbrir, {210, 17, 75, 25}, "Abrir", true},
        {form->botonGuardar, {292, 17, 75, 25}, "Guardar", true},
        {form->Memo1, {8, 75, 385, 123}, nullptr, true},
        {form->SGN, {8, 219, 385, 26}, nullptr, true},
        {form->SG, {418, 75, 235, 235}, nullptr, true},
    }};
    for (const Control& c : controls) {
        SCOPED_TRACE(c.widget->metaObject()->className());
        EXPECT_EQ(c.widget->geometry(), c.geometry);
        EXPECT_EQ(c.widget->isEnabled(), c.enabled);
        // Only rows with a caption are cast to QPushButton, so a caption must never be given for a
        // widget of another type.
        if (c.caption) {
            EXPECT_EQ(static_cast<QPushButton*>(c.widget)->text(), QString::fromUtf8(c.caption));
        }
    }
    EXPECT_EQ(form->LMDGroupBox1->caption(), QStringLiteral("  Firmware  "));
    EXPECT_EQ(form->LMDGroupBox2->caption(), QString::fromUtf8("  Configuración de rutas  "));
    EXPECT_EQ(form->Idioma1->title(), QStringLiteral("&Idioma")) << "Idioma, with Alt+I";
    EXPECT_EQ(form->Espaol1->text(), QString::fromUtf8("Español"));
    EXPECT_EQ(form->English1->text(), QStringLiteral("English"));
    EXPECT_FALSE(form->Espaol1->icon().isNull());
    EXPECT_EQ(form->Image1.size(), QSize(30, 30));
    EXPECT_EQ(form->Image2.size(), QSize(152, 152));
    EXPECT_EQ(form->Image3.size(), QSize(26, 24));
    EXPECT_EQ(form->Memo1->palette().color(QPalette::Base), QColor(0x38, 0x38, 0x38));
    EXPECT_EQ(form->Memo1->palette().color(QPalette::Text), QColor(0x00, 0xFF, 0x00));
    EXPECT_TRUE(form->Memo1->font().bold());
    EXPECT_EQ(form->font().family(), QStringLiteral("Tahoma"));
    EXPECT_EQ(form->font().pixelSize(), 11);
    // What it resolves to where the face is installed (here it is registered from
    // fonts-wine; Windows has it; wine's own copy is not offered to programs).
    if (QFontDatabase::families().contains(QStringLiteral("Tahoma"))) {
        // Checked only where the font database has the family. Otherwise only the requested font,
        // checked above, can be relied on, and the face actually used may differ.
        EXPECT_EQ(QFontInfo(form->font()).family(), QStringLiteral("Tahoma"));
        EXPECT_EQ(QFontInfo(form->font()).pixelSize(), 11);
    }
    // timerWasStarted is the fixture's record that start-up started Timer1; it runs at 1 ms while
    // commands are pending.
    EXPECT_TRUE(timerWasStarted);
    EXPECT_EQ(form->Timer1->interval(), 1);
}

// From the first control, Tab walks the window in its designed order, passes
// over what is disabled, and comes round again; Shift+Tab walks it backwards.
TEST_F(FormTest, KeyboardFocusOrder)
{
    struct Case {
        const char* name;
        RouterMode mode;
        std::vector<const char*> walk;  // by the controls' object names
    };
    // Each walk ends back on botonConectar to show the wrap-around. In routes mode the hex-file
    // and update buttons are skipped because they are disabled. In update mode send and receive
    // are skipped, and so is the update button until a hex file is chosen.
    const std::vector<Case> cases = {
        {"routes mode", RouterMode::Routes,
         {"botonConectar", "SGN", "SG", "Memo1", "botonFVer", "botonAbrir", "botonEnviar", "botonGuardar",
          "botonRecibir", "botonConectar"}},
        {"update mode", RouterMode::Update,
         {"botonConectar", "SGN", "SG", "Memo1", "botonFVer", "botonHexFile", "botonAbrir", "botonGuardar",
          "botonConectar"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        plugIn(c.mode);
        start();
        // Three ticks let the router answer the start's question, so buttons that depend on the
        // mode are enabled before the walk.
        tick(3);
        form->show();
        form->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));
        ASSERT_EQ(QApplication::focusWidget(), form->botonConectar) << "the window opens on its first control";
        std::vector<QString> walked = {QApplication::focusWidget()->objectName()};
        // The walk starts at index 1 because index 0 is the control that had the focus when the
        // window opened.
        for (std::size_t i = 1; i < c.walk.size(); ++i) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            walked.push_back(QApplication::focusWidget()->objectName());
        }
        std::vector<QString> expected(c.walk.begin(), c.walk.end());
        EXPECT_EQ(walked, expected);
        // Backtab from the wrapped botonConectar must land on the entry just before it, the
        // second-to-last name of the walk.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab);
        EXPECT_EQ(QApplication::focusWidget()->objectName(), QString::fromLatin1(c.walk[c.walk.size() - 2]));
        form.reset();
    }
}

TEST_F(FormTest, OfflineStartLogsAndLeavesOnlyTheAlwaysEnabledControls)
{
    start();
    // The exact whole log: a title line, a blank line, then the disconnected line.
    EXPECT_EQ(log(), QStringLiteral("Marbeno Soft QORV config\n\nQORV desconectado"));
    EXPECT_FALSE(form->botonRecibir->isEnabled());
    EXPECT_FALSE(form->botonEnviar->isEnabled());
    EXPECT_FALSE(form->botonHexFile->isEnabled());
    EXPECT_FALSE(form->botonTodo->isEnabled());
}

TEST_F(FormTest, RoutesModeStart)
{
    plugIn(RouterMode::Routes);
    start();
    tick(3);
    // mid(2) skips the title and the blank line that every start writes.
    EXPECT_EQ(logLines().mid(2), (QStringList{QStringLiteral("QORV CONECTADO"), QStringLiteral("QORV en modo rutas")}));
    EXPECT_TRUE(form->botonRecibir->isEnabled());
    EXPECT_TRUE(form->botonEnviar->isEnabled());
}

// Nothing to send or wait for: the tick slows down, and is back at 1 ms the
// moment a command is queued.
TEST_F(FormTest, IdleTickSlowsDownUntilACommandIsQueued)
{
    plugIn(RouterMode::Routes);
    start();
    EXPECT_EQ(form->Timer1->interval(), 1) << "the Version command is queued at start";
    tick(3);
    // After three ticks the start's Version command has been answered and nothing is queued, so
    // the timer has slowed down. The click must restore 1 ms at once, before any tick.
    EXPECT_EQ(form->Timer1->interval(), TMainForm::kIdleTickMilliseconds);
    QTest::mouseClick(form->botonFVer, Qt::LeftButton);
    EXPECT_EQ(form->Timer1->interval(), 1);
    tick(3);
    EXPECT_EQ(logLines().back(), QStringLiteral("QORV en modo rutas"));
    EXPECT_EQ(form->Timer1->interval(), TMainForm::kIdleTickMilliseconds);
}

TEST_F(FormTest, FirstRunCopiesAndLoadsTheDefaultConfiguration)
{
    startWith(sampleConfiguration());
    // The first run must create last.qorv in the work folder, load its three devices, and make the
    // work folder both the current directory and where both dialogs open.
    EXPECT_TRUE(QFile::exists(QDir(workFolder()).filePath(QStringLiteral("last.qorv"))));
    EXPECT_EQ(form->session().image(), sampleConfiguration());
    EXPECT_EQ(form->deviceModel().rowCount(), 3);
    EXPECT_EQ(QDir::currentPath(), workFolder());
    EXPECT_EQ(form->OpenDialog1.initialDir, workFolder());
    EXPECT_EQ(form->SaveDialog1.initialDir, workFolder());

    // The folder exists but "last.qorv" is gone: nothing is copied, the image stays zero.
    form.reset();
    QFile::remove(QDir(workFolder()).filePath(QStringLiteral("last.qorv")));
    start();
    // ConfigImage{} here, not ConfigImage::empty(): the image stays default-built when there is no
    // file to load.
    EXPECT_EQ(form->session().image(), ConfigImage{});
    EXPECT_FALSE(QFile::exists(QDir(workFolder()).filePath(QStringLiteral("last.qorv"))));
}

TEST_F(FormTest, StoredLanguageAppliesBeforeTheFirstLogLine)
{
    // 7 is not a table row, so it means English, and the file holds 1 afterwards: start-up stores
    // the language it applied rather than the raw number read.
    for (int stored : {1, 7}) {
        SCOPED_TRACE(stored);
        storeSetting(QStringLiteral("Idioma/Idioma"), stored);
        start();
        EXPECT_EQ(logLines().back(), QStringLiteral("QORV offline"));
        EXPECT_EQ(form->botonConectar->text(), QStringLiteral("Connect"));
        EXPECT_EQ(QSettings(iniPath(), QSettings::IniFormat).value(QStringLiteral("Idioma/Idioma")).toInt(), 1);
        form.reset();
    }
}

// The start-up's language switch cannot store its value: the error box, then the
// rest of start-up all the same.
TEST_F(FormTest, UnwritableSettingsAtStartStillLoadsDrawsAndConnects)
{
    storeSetting(QStringLiteral("Idioma/Idioma"), 1);
    makeSettingsUnwritable();
    plugIn(RouterMode::Routes);
    writeImageFile(QDir(workFolder()).filePath(QStringLiteral("last.qorv")), sampleConfiguration());
    start();
    // The single error is worded in English even though the language stays Spanish, as the next
    // two checks show. The configuration, the router connection and the timer all still come up.
    ASSERT_EQ(dialogs.errors.size(), 1u);
    EXPECT_EQ(dialogs.errors[0], QStringLiteral("Unable to write to ") + iniPath());
    EXPECT_EQ(form->session().preferences().language(), UiLanguage::Spanish);
    EXPECT_EQ(form->botonConectar->text(), QStringLiteral("Conectar"));
    EXPECT_EQ(form->session().image(), sampleConfiguration());
    EXPECT_EQ(logLines().back(), QStringLiteral("QORV CONECTADO"));
    EXPECT_TRUE(timerWasStarted);
}

TEST_F(FormTest, LogLinesAndProgressStars)
{
    start();
    // Trailing "\r\n" adds no blank line. The three InsertLogText calls join on one line as "***",
    // and the two-line message splits into two log lines. mid(3) skips the title, the blank line
    // and the start's disconnected line.
    form->AppendLogLine(QStringLiteral("Erasing flash\r\n"));
    for (int i = 0; i < 3; ++i)
        form->InsertLogText(QStringLiteral("*"));
    form->AppendLogLine(QStringLiteral("Flash erased"));
    form->AppendLogLine(QStringLiteral("QORV in update mode\r\nQORV Firmware Version: 1.05"));
    EXPECT_EQ(logLines().mid(3), (QStringList{QStringLiteral("Erasing flash"), QStringLiteral("***"),
                                              QStringLiteral("Flash erased"), QStringLiteral("QORV in update mode"),
                                              QStringLiteral("QORV Firmware Version: 1.05")}));
    // The cursor is left at the end, so the newest text is where it is shown.
    EXPECT_TRUE(form->Memo1->textCursor().atEnd());
}

TEST_F(FormTest, OpenAndSaveConfigurations)
{
    start();
    const QString saved = QDir(home.path()).filePath(QStringLiteral("mine"));
    form->session().document().load(sampleConfiguration());
    dialogs.saveAnswers.push_back(saved);
    QTest::mouseClick(form->botonGuardar, Qt::LeftButton);
    // The name is saved as given, with no extension, and the file is 4096 bytes. The save dialog
    // was opened in the work folder.
    EXPECT_EQ(QFileInfo(saved).size(), 4096);
    EXPECT_EQ(dialogs.folders.back(), workFolder());

    form->session().document().load(ConfigImage::empty());
    // std::nullopt stands for a cancelled dialog: nothing is loaded and the grid keeps zero rows.
    // Filters use the "description|pattern" form.
    dialogs.openAnswers.push_back(std::nullopt);
    QTest::mouseClick(form->botonAbrir, Qt::LeftButton);
    EXPECT_EQ(dialogs.filters.back(), QStringLiteral("QORV config|*.qorv"));
    EXPECT_EQ(form->deviceModel().rowCount(), 0);

    dialogs.openAnswers.push_back(saved);
    QTest::mouseClick(form->botonAbrir, Qt::LeftButton);
    EXPECT_EQ(form->session().image(), sampleConfiguration());
    EXPECT_EQ(form->deviceModel().rowCount(), 3);
    // Only receiving or first-run copying writes last.qorv; opening a file leaves it absent.
    EXPECT_FALSE(QFile::exists(QDir(workFolder()).filePath(QStringLiteral("last.qorv"))))
        << "opening a file does not touch last.qorv";
}

TEST_F(FormTest, ReceiveButtonFillsTheGridsAndLastFile)
{
    plugIn(RouterMode::Routes);
    start();
    tick(3);
    QTest::mouseClick(form->botonRecibir, Qt::LeftButton);
    finishJob();
    EXPECT_EQ(logLines().back(), QString::fromUtf8("Configuración recibida"));
    EXPECT_EQ(form->deviceModel().rowCount(), 3);
    ConfigImage last;
    readImageFile(QDir(workFolder()).filePath(QStringLiteral("last.qorv")), last);
    EXPECT_EQ(last, router.image);

    // With noReply the send finds the router gone: the log ends with the disconnected line and
    // then the partial-write warning, and receive is disabled.
    router.faults.noReply = true;
    QTest::mouseClick(form->botonEnviar, Qt::LeftButton);
    finishJob();
    const QStringList lines = logLines();
    ASSERT_GE(lines.size(), 2);
    EXPECT_EQ(lines[lines.size() - 2], QStringLiteral("QORV desconectado"));
    EXPECT_EQ(lines.back(), QString::fromUtf8("La configuración del QORV puede haber quedado escrita a medias"));
    EXPECT_FALSE(form->botonRecibir->isEnabled());
}

TEST_F(FormTest, HexFileButtonLogsTheFileAndSwitchesUpdate)
{
    plugIn(RouterMode::Update);
    start();
    tick(3);
    EXPECT_TRUE(form->botonHexFile->isEnabled());
    EXPECT_EQ(logLines().mid(3), (QStringList{QString::fromUtf8("QORV en modo Actualización"),
                                              QStringLiteral("QORV Firmware Version: 1.05")}));
    const QString path = QDir(home.path()).filePath(QStringLiteral("fw.hex"));
    QFile file(path);
    file.open(QIODevice::WriteOnly);
    // A small hand-written firmware file: the header line and the records were chosen to be
    // accepted.
    file.write("QORV-Marbeno Soft\r\n:020000041D00DD\r\n:0310000031323357\r\n:00000001FF\r\n");
    file.close();
    dialogs.openAnswers.push_back(path);
    QTest::mouseClick(form->botonHexFile, Qt::LeftButton);
    EXPECT_EQ(dialogs.filters.back(), QStringLiteral("Archivos Hex|*.hex"));
    EXPECT_EQ(logLines().back(), QStringLiteral("Archivo hex: ") + QDir::toNativeSeparators(path));
    EXPECT_TRUE(form->botonTodo->isEnabled());

    // A cancelled dialog logs the previously chosen path as refused and disables the update button
    // again.
    dialogs.openAnswers.push_back(std::nullopt);
    QTest::mouseClick(form->botonHexFile, Qt::LeftButton);
    EXPECT_EQ(logLines().back(), QDir::toNativeSeparators(path) + QString::fromUtf8(" no es un firmware válido para el QORV."));
    EXPECT_FALSE(form->botonTodo->isEnabled());

    // A folder typed into the dialog is refused like any file that is no firmware.
    dialogs.openAnswers.push_back(home.path());
    QTest::mouseClick(form->botonHexFile, Qt::LeftButton);
    EXPECT_EQ(logLines().back(), QDir::toNativeSeparators(home.path()) + QString::fromUtf8(" no es un firmware válido para el QORV."));
    EXPECT_FALSE(form->botonTodo->isEnabled());
}

TEST_F(FormTest, FullFirmwareUpdateInTheWindow)
{
    plugIn(RouterMode::Update);
    start();
    tick(3);
    // Intel HEX records: an address record, thirty 16-byte data records at 0x1000 through 0x11D0
    // (0x1000 + 16×29), and an end-of-file record of type 1.
    std::vector<std::string> records = {linearRecord(0x1D00)};
    for (int i = 0; i < 30; ++i)
        records.push_back(hexRecord(0, static_cast<std::uint16_t>(0x1000 + 16 * i), ramp(16, static_cast<std::uint8_t>(i))));
    records.push_back(hexRecord(1, 0, {}));
    const QString path = writeFirmware(home, QStringLiteral("fw.hex"), records);
    dialogs.openAnswers.push_back(path);
    QTest::mouseClick(form->botonHexFile, Qt::LeftButton);
    const int before = logLines().size();
    QTest::mouseClick(form->botonTodo, Qt::LeftButton);
    // At most 2000 ticks until the update finishes, then five more so the reconnection line is
    // logged.
    for (int i = 0; i < 2000 && !log().contains(QStringLiteral("QORV actualizado")); ++i)
        tick();
    tick(5);
    QStringList lines = logLines().mid(before);
    // Progress rows hold nothing but stars; how many appear during programming depends
    // on timing, the 15 of the copy do not.
    EXPECT_TRUE(lines.contains(QString(15, QLatin1Char('*'))));
    // Drops lines made only of stars; empty lines fail the isEmpty test and stay.
    lines.removeIf([](const QString& line) { return !line.isEmpty() && line.count(QLatin1Char('*')) == line.size(); });
    ASSERT_EQ(lines.size(), 10) << log().toStdString();
    const QString crc = lines[5];
    EXPECT_TRUE(crc.startsWith(QStringLiteral("crc=")));
    // The CRC line reads like "crc=BEEF crcT=AB". The value after "crc=" (4 characters skipped)
    // must equal the value after "crcT=" (5 skipped), and the line is then replaced so the rest
    // can be compared word for word.
    EXPECT_EQ(crc.section(QLatin1Char(' '), 0, 0).mid(4), crc.section(QLatin1Char(' '), 1, 1).mid(5));
    lines[5] = QStringLiteral("crc");
    EXPECT_EQ(lines, (QStringList{"Borrando flash", "Flash borrada", "Enviando nuevo firmware", "Firmware enviado",
                                  "Verificando", "crc", QString::fromUtf8("Verificación completa"), "Copiando flash",
                                  "QORV actualizado", "QORV CONECTADO"}));
    EXPECT_TRUE(form->botonRecibir->isEnabled());
    EXPECT_FALSE(form->botonTodo->isEnabled());
    // The router is back in routes mode, so it left update mode and is running the new firmware.
    EXPECT_EQ(router.mode, RouterMode::Routes);
}

// The icon files the packages ship are the picture the program draws.
TEST(Pictures, ShippedIconIsTheDrawnOne)
{
    const QImage shipped(QStringLiteral(QORV_SOURCE_DIR "/data/qorv-config.png"));
    ASSERT_FALSE(shipped.isNull());
    // Both images are converted to ARGB32, so only the pixels are compared and not the way they
    // are stored.
    EXPECT_EQ(shipped.convertToFormat(QImage::Format_ARGB32), Pictures::Drawn::midiSocket(256).convertToFormat(QImage::Format_ARGB32));
}

// The pictures the program carries are its drawings, byte for byte (the logo
// lettered in the Tahoma face the tests use), and the window's icon holds them.
TEST(Pictures, CarriedPicturesAreTheDrawnOnes)
{
    // Each drawn once: a second drawing of the logo's lettering in one run can
    // differ in its edges from the first, which is what a start used to show.
    QMap<QString, QImage> drawn;
    for (const Pictures::CarriedPicture& picture : Pictures::carriedPictures()) {
        SCOPED_TRACE(picture.name.toStdString());
#ifdef Q_OS_WIN
        // The logo was lettered with FreeType from the Tahoma file the Linux
        // tests register; Windows letters through its own engine, and the
        // test prefix under wine has no Tahoma at all.
        if (picture.name == QLatin1String("logo.ppm"))
            continue;
#endif
        // The resource's raw bytes must equal the netpbm encoding of the drawing, byte for byte.
        const QByteArray carried = QResource(QStringLiteral(":/pictures/") + picture.name).uncompressedData();
        ASSERT_FALSE(carried.isEmpty());
        EXPECT_TRUE(carried == Pictures::netpbm(picture.drawn))
            << "made anew with: qorv-render-window ui/pictures pictures";
        drawn.insert(picture.name, picture.drawn);
    }
    // A name not stored by the loop gives QMap's default, a null image, so each accessor is
    // compared with the drawing stored under its resource name.
    EXPECT_TRUE(Pictures::routeMark() == drawn[QStringLiteral("route-mark.ppm")]);
#ifndef Q_OS_WIN
    EXPECT_TRUE(Pictures::logo() == drawn[QStringLiteral("logo.ppm")]);
#endif
    EXPECT_TRUE(Pictures::wastebasket() == drawn[QStringLiteral("wastebasket.ppm")]);
    EXPECT_TRUE(Pictures::flag(Flag::Spain) == drawn[QStringLiteral("flag-spain.ppm")]);
    EXPECT_TRUE(Pictures::flag(Flag::UnitedKingdom) == drawn[QStringLiteral("flag-united-kingdom.ppm")]);
    const QIcon icon = Pictures::appIcon();
    for (int size : Pictures::kIconSizes) {
        SCOPED_TRACE(size);
        const QImage shown = icon.pixmap(size).toImage().convertToFormat(QImage::Format_ARGB32);
        // The drawing goes through QPixmap as the icon's pixmap does, so both sides have passed
        // through the same conversion.
        const QImage expected = QPixmap::fromImage(drawn[QStringLiteral("icon-%1.pam").arg(size)]).toImage();
        EXPECT_TRUE(shown == expected.convertToFormat(QImage::Format_ARGB32));
    }
}

// A user or folder name beyond ASCII works for the work folder, "last.qorv",
// "qorv.ini", configuration files and firmware files alike.
TEST_F(FormTest, FoldersAndFilesWithNonAsciiNames)
{
    // The home name holds accented letters, so the work folder, last.qorv and qorv.ini all live
    // under a non-ASCII path.
    homeName = QString::fromUtf8("José Müller");
    ASSERT_TRUE(QDir().mkpath(homeFolder()));
    plugIn(RouterMode::Update);
    const ConfigImage sample = sampleConfiguration();
    startWith(sample);
    EXPECT_EQ(form->session().image(), sample) << "the default configuration was copied and loaded";
    EXPECT_TRUE(QFile::exists(QDir(workFolder()).filePath(QStringLiteral("last.qorv"))));

    dialogs.colorAnswers.push_back(QColor(0x10, 0x20, 0x30));
    clickCell(form->SGN, 0, 4);
    EXPECT_TRUE(dialogs.errors.empty());
    // QColor(0x10,0x20,0x30) is stored as 0x302010, the same red-low, blue-high order as in the
    // language tests.
    EXPECT_EQ(QSettings(iniPath(), QSettings::IniFormat).value(QStringLiteral("Colores/color1")).toInt(), 0x302010);

    const QString saved = QDir(workFolder()).filePath(QString::fromUtf8("Configuración ñ.qorv"));
    dialogs.saveAnswers.push_back(saved);
    QTest::mouseClick(form->botonGuardar, Qt::LeftButton);
    EXPECT_EQ(QFileInfo(saved).size(), static_cast<qint64>(kImageSize));
    form->session().document().load(ConfigImage::empty());
    dialogs.openAnswers.push_back(saved);
    QTest::mouseClick(form->botonAbrir, Qt::LeftButton);
    EXPECT_EQ(form->session().image(), sample);

    // These ticks let the router in update mode answer, which enables the hex-file button used
    // below.
    tick(3);
    const QString firmware = QDir(workFolder()).filePath(QString::fromUtf8("fírmware ü.hex"));
    QFile file(firmware);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("QORV-Marbeno Soft\r\n:020000041D00DD\r\n:0310000031323357\r\n:00000001FF\r\n");
    file.close();
    dialogs.openAnswers.push_back(firmware);
    QTest::mouseClick(form->botonHexFile, Qt::LeftButton);
    EXPECT_EQ(logLines().back(), QStringLiteral("Archivo hex: ") + QDir::toNativeSeparators(firmware));
    EXPECT_TRUE(form->botonTodo->isEnabled());
}
