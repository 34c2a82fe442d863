#include "ui/main_form.h"

#include "config/device_name.h"
#include "core/work_folder.h"
#include "ui/button_states.h"
#include "ui/grid_models.h"
#include "ui/grid_view.h"
#include "ui/group_box.h"
#include "ui/job_bar.h"
#include "ui/log_notice.h"
#include "ui/pictures.h"
#include "ui/window_styles.h"
#include "text/texts.h"

#include <QCloseEvent>
#include <QPainter>
#include <QDir>
#include <QFileInfo>
#include <QKeyEvent>
#include <QFontDatabase>
#include <QHeaderView>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QShortcut>
#include <QStyle>
#include <QTableView>
#include <QTextBlock>
#include <QTextCursor>
#include <QTimer>

#include <algorithm>
#include <array>
#include <cmath>
#include <filesystem>

namespace {
const QColor kWindowGrey(0x80, 0x80, 0x80);

QFont tahoma(int pixelSize, bool bold = false)
{
    QFont font(QStringLiteral("Tahoma"));
    font.setPixelSize(pixelSize);
    font.setBold(bold);
    return font;
}

// A menu title with its first letter as its mnemonic (Alt+I for Idioma).
QString withMnemonic(const QString& title)
{
    QString escaped = title;
    escaped.replace(QLatin1Char('&'), QStringLiteral("&&"));
    return QLatin1Char('&') + escaped;
}

// "ruta Keys In 1 → Synth Out 2", in a language.
QString editText(const EditDescription& edit, UiLanguage language)
{
    const auto words = [](EditKind kind) {
        switch (kind) {
        case EditKind::Route:
            return Text::UndoRoute;
        case EditKind::RemoveDevice:
            return Text::UndoRemove;
        case EditKind::Open:
            return Text::UndoOpen;
        case EditKind::Receive:
            break;
        }
        return Text::UndoReceive;
    };
    QString text = uiText(words(edit.kind), language);
    if (text.contains(QLatin1String("%2")))
        return text.arg(edit.first, edit.second);
    if (text.contains(QLatin1String("%1")))
        return text.arg(edit.first);
    return text;
}

// The routes' four buttons by key from anywhere in the window; a button that is
// not available ignores its key. Each button's tooltip names its key.
struct ButtonKey {
    QPushButton* TMainForm::*button;
    QKeySequence key;
};
const std::array<ButtonKey, 4>& buttonKeys()
{
    static const std::array<ButtonKey, 4> keys = {{
        {&TMainForm::botonAbrir, QKeySequence(QKeySequence::Open)},
        {&TMainForm::botonGuardar, QKeySequence(QKeySequence::Save)},
        {&TMainForm::botonRecibir, QKeySequence(Qt::CTRL | Qt::Key_R)},
        {&TMainForm::botonEnviar, QKeySequence(Qt::CTRL | Qt::Key_E)},
    }};
    return keys;
}

struct GroupPlace {
    FramedGroup* TMainForm::*group;
    QString caption;
    int captionPixels;
    QColor captionColor;
    QRect geometry;
};

// The design's buttons: the group that holds each (none: the client area), its
// caption, its place (all are 25 high), its name for tools that find controls
// by name, and what it does.
struct ButtonPlace {
    QPushButton* TMainForm::*button;
    FramedGroup* TMainForm::*group;
    Text caption;
    int left;
    int top;
    int width;
    const char* name;
    void (TMainForm::*clicked)();
};
constexpr int kButtonHeight = 25;
constexpr FramedGroup* TMainForm::*kClient = nullptr;
const ButtonPlace kButtons[] = {
    {&TMainForm::botonConectar, kClient, Text::Connect, 8, 28, 75, "botonConectar", &TMainForm::botonConectarClick},
    {&TMainForm::botonFVer, &TMainForm::LMDGroupBox1, Text::CurrentVersion, 13, 17, 84, "botonFVer", &TMainForm::botonFVerClick},
    {&TMainForm::botonHexFile, &TMainForm::LMDGroupBox1, Text::HexFile, 112, 17, 75, "botonHexFile", &TMainForm::botonHexFileClick},
    {&TMainForm::botonTodo, &TMainForm::LMDGroupBox1, Text::Update, 203, 17, 75, "botonTodo", &TMainForm::botonTodoClick},
    {&TMainForm::botonEnviar, &TMainForm::LMDGroupBox2, Text::Send, 15, 17, 75, "botonEnviar", &TMainForm::botonEnviarClick},
    {&TMainForm::botonRecibir, &TMainForm::LMDGroupBox2, Text::Receive, 97, 17, 75, "botonRecibir", &TMainForm::botonRecibirClick},
    {&TMainForm::botonAbrir, &TMainForm::LMDGroupBox2, Text::Open, 210, 17, 75, "botonAbrir", &TMainForm::botonAbrirClick},
    {&TMainForm::botonGuardar, &TMainForm::LMDGroupBox2, Text::Save, 292, 17, 75, "botonGuardar", &TMainForm::botonGuardarClick},
};
} // namespace

void registerTahoma()
{
#ifndef Q_OS_WIN  // Windows has the face itself
    if (QFontDatabase::families().contains(QStringLiteral("Tahoma")))
        return;
    for (const char* file : {"/usr/share/wine/fonts/tahoma.ttf", "/usr/share/wine/fonts/tahomabd.ttf"})
        QFontDatabase::addApplicationFont(QString::fromLatin1(file));
#endif
}

TMainForm::TMainForm(const MainFormOptions& options, QWidget* parent)
    : QMainWindow(parent), options_(options),
      session_(std::make_unique<Session>(*options.backend, *options.clock, *this, options.trace))
{
    buildControls();
    session_->document().setListener(this);
    session_->preferences().setListener(this);
    FormCreate();
}

TMainForm::~TMainForm()
{
    session_->preferences().setListener(nullptr);
    session_->document().setListener(nullptr);
}

void TMainForm::buildControls()
{
    // "[*]" shows only while the configuration on screen has not been sent or saved.
    setWindowTitle(FixedText::kTitle + QStringLiteral("[*]"));
    setWindowIcon(Pictures::appIcon());
    setFont(tahoma(11));

    auto* client = new QWidget(this);
    client->setAutoFillBackground(true);
    QPalette palette = client->palette();
    palette.setColor(QPalette::Window, kWindowGrey);
    client->setPalette(palette);
    setCentralWidget(client);

    auto* barStyle = new MenuBarStyle;
    barStyle->setParent(this);
    menuBar()->setStyle(barStyle);
    Idioma1 = menuBar()->addMenu(withMnemonic(formText(Text::MenuLanguage)));
    // setStyle does not take ownership; the window does.
    auto* menuStyle = new FlagMenuStyle;
    menuStyle->setParent(this);
    Idioma1->setStyle(menuStyle);
    // One item per language, in the table's order; the first two carry the window's own names.
    for (const LanguageInfo& entry : kLanguages) {
        QAction* item = Idioma1->addAction(QIcon(QPixmap::fromImage(Pictures::flag(entry.flag))), formText(entry.menuCaption));
        connect(item, &QAction::triggered, this, [this, language = entry.language] { chooseLanguage(language); });
        languageItems_.push_back(item);
    }
    Espaol1 = languageItems_[static_cast<std::size_t>(UiLanguage::Spanish)];
    English1 = languageItems_[static_cast<std::size_t>(UiLanguage::English)];

    buildEditMenu();

    const QColor frame = client->palette().color(QPalette::Highlight);
    const GroupPlace groups[] = {
        {&TMainForm::LMDGroupBox1, FixedText::kFirmwareCaption, 12, QColor(0x80, 0x00, 0x00), QRect(104, 11, 289, 52)},
        {&TMainForm::LMDGroupBox2, FixedText::kRoutesCaption, 11, Qt::white, QRect(418, 11, 383, 52)},
    };
    // setStyle does not take ownership; the window does.
    auto* buttonStyle = new ButtonFocusStyle;
    buttonStyle->setParent(this);
    for (const ButtonPlace& place : kButtons) {
        QWidget* holder = client;
        if (place.group) {
            // Made where its first button is, so the controls come in the
            // design's order to whoever walks them (a screen reader's tree).
            FramedGroup*& group = this->*place.group;
            if (!group) {
                const GroupPlace& made = *std::find_if(std::begin(groups), std::end(groups),
                                                       [&](const GroupPlace& g) { return g.group == place.group; });
                group = new FramedGroup(made.caption, tahoma(made.captionPixels), made.captionColor, frame,
                                        QColor(0x00, 0x80, 0xFF), client);
                group->setGeometry(made.geometry);
            }
            holder = group;
        }
        auto* button = new QPushButton(formText(place.caption), holder);
        button->setGeometry(place.left, place.top, place.width, kButtonHeight);
        button->setStyle(buttonStyle);
        button->setObjectName(QLatin1String(place.name));
        connect(button, &QPushButton::clicked, this, place.clicked);
        this->*place.button = button;
    }

    Memo1 = new QPlainTextEdit(client);
    Memo1->setGeometry(8, 75, 385, 123);
    Memo1->setFont(tahoma(11, true));
    QPalette memoPalette = Memo1->palette();
    memoPalette.setColor(QPalette::Base, QColor(0x38, 0x38, 0x38));
    memoPalette.setColor(QPalette::Text, QColor(0x00, 0xFF, 0x00));
    Memo1->setPalette(memoPalette);
    Memo1->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    Memo1->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    Memo1->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    Memo1->setTabChangesFocus(true);
    Memo1->setPlainText(FixedText::kLogFirstLine + QStringLiteral("\n\n"));

    Image1 = Pictures::routeMark();
    Image2 = Pictures::logo();
    Image3 = Pictures::wastebasket();

    deviceModel_ = new DeviceTableModel(session_->image(), &session_->preferences().colors(), this);
    devicePaint_.colors = &session_->preferences().colors();
    devicePaint_.wastebasket = Image3;
    devicePaint_.font = tahoma(11);
    devicePaint_.selection = client->palette().color(QPalette::Highlight);
    SGN = GridView::make(client, deviceModel_, new DeviceDelegate(*deviceModel_, devicePaint_, this), kWindowGrey);
    SGN->setGeometry(8, 219, 385, 129);
    giveDeviceCaptions(*SGN, *deviceModel_, devicePaint_, DeviceTableModel::kRowHeight);
    SGN->verticalHeader()->setDefaultSectionSize(DeviceTableModel::kRowHeight);
    connect(SGN, &QTableView::clicked, this, &TMainForm::SGNClick);
    SGN->installEventFilter(this);
    devicesDesigned_ = SGN->geometry();

    matrixModel_ = new RoutingMatrixModel(session_->image(), this);
    matrixPaint_.colors = &session_->preferences().colors();
    matrixPaint_.logo = Image2;
    matrixPaint_.routeMark = Image1;
    matrixPaint_.font = tahoma(11, true);
    matrixPaint_.selection = client->palette().color(QPalette::Highlight);
    auto* matrixDelegate = new MatrixDelegate(*matrixModel_, matrixPaint_, this);
    SG = GridView::make(client, matrixModel_, matrixDelegate, kWindowGrey);
    SG->setGeometry(418, 75, 320, 298);
    giveMatrixHeaders(*SG, *matrixModel_, matrixPaint_);
    SG->horizontalHeader()->setDefaultSectionSize(MatrixLayout::kCellSize);
    SG->verticalHeader()->setDefaultSectionSize(MatrixLayout::kCellSize);
    connect(SG, &QTableView::clicked, this, &TMainForm::SGClick);
    SG->installEventFilter(this);
    matrixDesigned_ = SG->geometry();
    notice_ = new LogNotice(client);
    // In the strip between the log and the device table, which holds nothing.
    jobBar = new JobBar(client);
    jobBar->setGeometry(8, 199, 385, 19);
    jobBar->setFont(tahoma(10));
    connect(jobBar, &JobBar::cancelRequested, this, &TMainForm::botonCancelarClick);

    buildShortcuts();
    // The buttons that follow the router start as the one rule has them for no router.
    statusChanged(RouterStatus{});

    // Named as in the design, for tools that find controls by name.
    Memo1->setObjectName(QStringLiteral("Memo1"));
    SGN->setObjectName(QStringLiteral("SGN"));
    SG->setObjectName(QStringLiteral("SG"));

    // Cancelar is in the chain only while a job runs.
    const QWidget* tabOrder[] = {botonConectar, SGN,       SG,           Memo1,       jobBar->cancelButton(), botonFVer,
                                 botonHexFile,  botonTodo, botonAbrir,   botonEnviar, botonGuardar,            botonRecibir};
    for (std::size_t i = 1; i < std::size(tabOrder); ++i)
        QWidget::setTabOrder(const_cast<QWidget*>(tabOrder[i - 1]), const_cast<QWidget*>(tabOrder[i]));

    OpenDialog1.filter = FixedText::kConfigFilter;
    OpenDialog1.initialDir = QStringLiteral("./");
    OpenDialog2.filter = FixedText::kHexFilter;

    Timer1 = new QTimer(this);
    Timer1->setInterval(1);
    Timer1->setTimerType(Qt::PreciseTimer);
    connect(Timer1, &QTimer::timeout, this, &TMainForm::Timer1Timer);

    resize(kClientWidth, kClientHeight + menuBar()->sizeHint().height());
}

void TMainForm::FormCreate()
{
    const QString folder = workFolderPath(options_.homePath, options_.fallbackHome);
    prepareWorkFolder(folder, options_.programFolder);
    QDir::setCurrent(folder);
    session_->preferences().useWorkFolder(folder, options_.openSettings
        ? options_.openSettings(QDir(folder).filePath(QString::fromLatin1(Settings::kFileName))) : nullptr);
    session_->preferences().load();
    // The stored language is chosen as its menu item would (English1Click for
    // English). One that cannot be stored again shows the error box there;
    // start-up still goes on to load, draw and connect.
    if (const UiLanguage stored = session_->preferences().storedLanguage(); stored != UiLanguage::Spanish)
        chooseLanguage(stored);
    else
        setAccessibleTexts(UiLanguage::Spanish);
    OpenDialog1.initialDir = QDir::currentPath();
    SaveDialog1.initialDir = QDir::currentPath();
    session_->loadLastConfiguration();
    session_->watchForRouter(true);
    botonConectarClick();
    Timer1->start();
}

// Every button that follows the router is set here, from the published status.
void TMainForm::statusChanged(const RouterStatus& status)
{
    const UiLanguage language = session_->preferences().language();
    const bool jobRuns = status.job != RouterStatus::Job::None;
    QPushButton* cancel = jobBar->cancelButton();
    // The bar shows first, so that a focus can wait on its Cancelar.
    if (jobRuns && jobBar->follow(status, language))
        notice_->say(jobBar->label());
    const ButtonStates states = buttonStates(status);
    const std::pair<QPushButton*, bool> buttons[] = {
        {botonRecibir, states.receive}, {botonEnviar, states.send},   {botonHexFile, states.hexFile},
        {botonTodo, states.update},     {botonConectar, states.connect}, {botonFVer, states.version},
        {botonAbrir, states.open},
    };
    // The window's focus child, also while another window is active: the
    // focus waits and comes back there too.
    const auto focused = [this](const QWidget* widget) { return focusWidget() == widget; };
    for (const auto& [button, enabled] : buttons) {
        // Qt would pass the focus of a disabled button to the next one in
        // the chain; it waits instead on Cancelar while a job runs (what the
        // user can do then, and it names the job), else in the log, where the
        // outcome is written.
        if (!enabled && focused(button)) {
            focusLent_ = button;
            (cancel->isVisible() ? static_cast<QWidget*>(cancel) : Memo1)->setFocus(Qt::OtherFocusReason);
        }
        button->setEnabled(enabled);
    }
    const bool focusWaits = focused(Memo1) || focused(cancel);
    if (focusLent_ && focusLent_->isEnabled()) {
        if (focusWaits)
            focusLent_->setFocus(Qt::OtherFocusReason);
        focusLent_ = nullptr;
    } else if (!jobRuns && focused(cancel)) {
        Memo1->setFocus(Qt::OtherFocusReason);
    }
    // The bar goes once the focus has left it: hidden with the focus, Qt
    // would pass it on by itself, and a screen reader would hear that first.
    if (!jobRuns)
        jobBar->follow(status, language);
    if (editable_ != states.open) {
        editable_ = states.open;
        refreshEditMenu();
    }
}

void TMainForm::logMessage(const LogMessage& message)
{
    AppendLogLine(messageText(message, session_->preferences().language()));
}

void TMainForm::showError(const LogMessage& message)
{
    options_.dialogs->showError(this, messageText(message, session_->preferences().language()));
}

// A new last line; a text ending in a line break leaves the caret on an empty last
// line, where later InsertLogText calls grow.
void TMainForm::AppendLogLine(const QString& text)
{
    QString line = text;
    line.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    QTextCursor cursor(Memo1->document());
    cursor.movePosition(QTextCursor::End);
    if (!Memo1->document()->lastBlock().text().isEmpty())
        line.prepend(QLatin1Char('\n'));
    cursor.insertText(line);
    Memo1->setTextCursor(cursor);
    notice_->say(text);
}

void TMainForm::InsertLogText(const QString& text)
{
    QTextCursor cursor = Memo1->textCursor();
    cursor.insertText(text);
    Memo1->setTextCursor(cursor);
}

void TMainForm::botonConectarClick() { session_->connect(); }
void TMainForm::botonFVerClick() { session_->update().queueVersion(); }
void TMainForm::botonTodoClick() { session_->update().startUpdate(); }
void TMainForm::botonEraseClick() { session_->update().erase(); }
void TMainForm::botonProgramClick() { session_->update().program(); }
void TMainForm::botonVerifyClick() { session_->update().verify(); }
void TMainForm::botonSaltarClick() { session_->update().jump(); }
void TMainForm::botonRecibirClick() { session_->receiveConfiguration(); }
void TMainForm::botonEnviarClick() { session_->sendConfiguration(); }
void TMainForm::botonCancelarClick() { session_->cancelJob(); }

void TMainForm::Timer1Timer()
{
    session_->tick();
    const int interval = session_->needsFastTick() ? 1 : kIdleTickMilliseconds;
    if (Timer1->interval() != interval)
        Timer1->setInterval(interval);
}

void TMainForm::tickNeeded()
{
    if (Timer1 && Timer1->interval() != 1)
        Timer1->setInterval(1);
}

void TMainForm::botonHexFileClick()
{
    const std::optional<QString> chosen = options_.dialogs->openFile(this, OpenDialog2.filter, OpenDialog2.initialDir);
    if (chosen)
        OpenDialog2.fileName = *chosen;
    const std::filesystem::path path(OpenDialog2.fileName.toStdU16String());
    session_->chooseFirmware(chosen ? &path : nullptr, QDir::toNativeSeparators(OpenDialog2.fileName));
}

void TMainForm::botonAbrirClick()
{
    if (const auto chosen = options_.dialogs->openFile(this, OpenDialog1.filter, OpenDialog1.initialDir)) {
        OpenDialog1.fileName = *chosen;
        session_->openConfiguration(*chosen);
    }
}

void TMainForm::botonGuardarClick()
{
    if (const auto chosen = options_.dialogs->saveFile(this, SaveDialog1.initialDir)) {
        SaveDialog1.fileName = *chosen;
        session_->saveConfiguration(*chosen);
    }
}

void TMainForm::setCaptions(UiLanguage language)
{
    for (const ButtonPlace& place : kButtons)
        (this->*place.button)->setText(uiText(place.caption, language));
    setMenuTitles(language);
    for (std::size_t i = 0; i < kLanguages.size(); ++i)
        languageItems_[i]->setText(uiText(kLanguages[i].menuCaption, language));
}

// What a screen reader calls the controls that show no text of their own.
void TMainForm::setAccessibleTexts(UiLanguage language)
{
    SG->setAccessibleName(uiText(Text::NameMatrix, language));
    SGN->setAccessibleName(uiText(Text::NameDevices, language));
    Memo1->setAccessibleName(uiText(Text::NameLog, language));
    LMDGroupBox1->setAccessibleName(FixedText::kFirmwareCaption.trimmed());
    LMDGroupBox2->setAccessibleName(FixedText::kRoutesCaption.trimmed());
    qtTexts_.use(language);
    // The key as Qt names it in this language, as in the Edición menu.
    for (const auto& [member, key] : buttonKeys()) {
        QPushButton* button = this->*member;
        button->setToolTip(button->text() + QStringLiteral(" (") + key.toString(QKeySequence::NativeText) + QLatin1Char(')'));
    }
}

void TMainForm::setMenuTitles(UiLanguage language)
{
    Idioma1->setTitle(withMnemonic(uiText(Text::MenuLanguage, language)));
    editMenu->setTitle(withMnemonic(uiText(Text::MenuEdit, language)));
}

void TMainForm::Espaol1Click() { chooseLanguage(UiLanguage::Spanish); }
void TMainForm::English1Click() { chooseLanguage(UiLanguage::English); }

void TMainForm::chooseLanguage(UiLanguage language)
{
    if (!session_->preferences().setLanguage(language))
        return;
    setCaptions(language);
    setAccessibleTexts(language);
    deviceModel_->setLanguage(language);
    matrixModel_->setLanguage(language);
    refreshEditMenu();
    jobBar->relabel(language);
}

void TMainForm::RebuildGrids()
{
    rebuildDeviceTable();
    rebuildMatrix();
}

void TMainForm::rebuildDeviceTable()
{
    const auto rowKey = [this](int row) { return deviceModel_->rowKey(row); };
    const auto columnKey = [](int column) { return std::to_string(column); };
    SGN->refillKeepingCurrent(rowKey, columnKey, [this] {
        deviceModel_->setLanguage(session_->preferences().language());
        deviceModel_->rebuild();
    });
    for (int column = 0; column < DeviceTableModel::kColumns; ++column)
        SGN->setColumnWidth(column, DeviceTableModel::columnWidth(column) + 1);
    placeGrids();
}

void TMainForm::rebuildMatrix()
{
    const auto lineKey = [this](int line) { return matrixModel_->lineKey(line); };
    SG->refillKeepingCurrent(lineKey, lineKey, [this] { matrixModel_->rebuild(); });
    placeGrids();
}

// Each grid has its designed size for its content, as far as the window has
// room for it; past that it scrolls, and a larger window shows more of it.
void TMainForm::placeGrids()
{
    // Never smaller than a header and a line, however small the window is made.
    constexpr int kLeast = 60;
    // The client area as the window's size gives it, laid out or not yet.
    const int menuHeight = menuBar()->isVisible() ? menuBar()->height() : menuBar()->sizeHint().height();
    const QSize room(width(), height() - menuHeight);
    const int margin = devicesDesigned_.left();
    // The design's height for the caption row and the devices' rows.
    const int deviceHeight = static_cast<int>(std::floor((deviceModel_->rowCount() + 1) * 26.5));
    const int deviceRoom = std::max(kLeast, room.height() - devicesDesigned_.top() - margin);
    // A scrolling device table is wider by its scroll bar, so that every column,
    // the wastebasket's too, stays in view.
    const int scrollBar = deviceHeight > deviceRoom ? SGN->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, SGN) : 0;
    SGN->resize(devicesDesigned_.width() + scrollBar, std::min(deviceHeight, deviceRoom));
    const int side = MatrixLayout::designedSide(matrixModel_->layout().size());
    SG->resize(std::min(side, std::max(kLeast, room.width() - matrixDesigned_.left() - margin)),
               std::min(side, std::max(kLeast, room.height() - matrixDesigned_.top() - margin)));
}

void TMainForm::resizeEvent(QResizeEvent* event)
{
    QMainWindow::resizeEvent(event);
    if (SG && SGN)
        placeGrids();
}

void TMainForm::SGClick(const QModelIndex& index)
{
    if (!editable_)
        return;
    const std::optional<Route> route = matrixModel_->layout().routeAt(index.row(), index.column());
    if (!route)
        return;
    // Refused only when a new entry is needed and all route slots are taken.
    if (!session_->document().toggle(*route, {EditKind::Route, matrixModel_->sourceName(route->source),
                                               matrixModel_->destinationName(route->destination)}))
        logMessage(Msg::RouteTableFull);
}

void TMainForm::SGNClick(const QModelIndex& index)
{
    const int slot = deviceModel_->slotAt(index.row());
    if (slot < 0)
        return;
    if (index.column() == DeviceTableModel::kColorColumn) {
        const std::optional<QColor> picked = options_.dialogs->pickColor(this, ColorDialog1);
        if (!picked)
            return;
        ColorDialog1 = *picked;
        // Kept for this run even when the settings file cannot store it.
        session_->preferences().setColor(slot, colorToTable(*picked));
    } else if (index.column() == DeviceTableModel::kRemoveColumn && editable_) {
        const QString name = deviceModel_->cell(index.row(), DeviceTableModel::kNameColumn).text;
        const UiLanguage language = session_->preferences().language();
        options_.dialogs->askYesNoThen(this, uiText(Text::RemoveTitle, language),
                                       uiText(Text::RemoveQuestion, language).arg(name), DefaultAnswer::Yes,
                                       [&] { session_->document().removeDevice(slot, {EditKind::RemoveDevice, name, {}}); });
    }
}

void TMainForm::buildShortcuts()
{
    // Escape stops the running job, as its Cancelar button does.
    connect(new QShortcut(QKeySequence(Qt::Key_Escape), this), &QShortcut::activated, this, [this] {
        if (session_->job() != RouterStatus::Job::None)
            botonCancelarClick();
    });
    // F10 opens the first menu, as in most desktops.
    connect(new QShortcut(QKeySequence(Qt::Key_F10), this), &QShortcut::activated, this,
            [this] { menuBar()->setActiveAction(Idioma1->menuAction()); });
    for (const auto& [member, key] : buttonKeys()) {
        QPushButton* button = this->*member;
        connect(new QShortcut(key, this), &QShortcut::activated, button, [button] {
            if (button->isEnabled())
                button->click();
        });
    }
}

void TMainForm::buildEditMenu()
{
    editMenu = menuBar()->addMenu(withMnemonic(formText(Text::MenuEdit)));
    undoAction = editMenu->addAction(formText(Text::Undo));
    undoAction->setShortcut(QKeySequence::Undo);
    redoAction = editMenu->addAction(formText(Text::Redo));
    redoAction->setShortcuts({QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Z), QKeySequence(Qt::CTRL | Qt::Key_Y)});
    connect(undoAction, &QAction::triggered, this, [this] { session_->document().undo(); });
    connect(redoAction, &QAction::triggered, this, [this] { session_->document().redo(); });
    refreshEditMenu();
}

// "Deshacer: ruta Keys In 1 → Synth Out 2", in the language shown now.
void TMainForm::refreshEditMenu()
{
    const UiLanguage language = session_ ? session_->preferences().language() : UiLanguage::Spanish;
    const auto caption = [&](Text action, const EditDescription* edit) {
        const QString name = uiText(action, language);
        return edit ? name + QStringLiteral(": ") + editText(*edit, language) : name;
    };
    const ConfigDocument* document = session_ ? &session_->document() : nullptr;
    // While a job runs on the router the configuration on screen waits with it.
    const bool canUndo = document && document->canUndo() && editable_;
    const bool canRedo = document && document->canRedo() && editable_;
    undoAction->setText(caption(Text::Undo, canUndo ? &document->undoDescription() : nullptr));
    redoAction->setText(caption(Text::Redo, canRedo ? &document->redoDescription() : nullptr));
    undoAction->setEnabled(canUndo);
    redoAction->setEnabled(canRedo);
}

// Only what changed is refilled: the same devices keep both grids' size and
// names, and one route switched repaints its one cell.
void TMainForm::imageChanged(const ImageChange& change)
{
    switch (change.kind) {
    case ImageChange::Kind::Devices:
        RebuildGrids();
        break;
    case ImageChange::Kind::Routes:
        matrixModel_->rebuild();  // the same size: the current cell stays
        break;
    case ImageChange::Kind::Route:
        matrixModel_->switchRoute(change.route);
        break;
    }
}

void TMainForm::colorChanged(int slot)
{
    deviceModel_->colorChanged(slot);
    matrixModel_->colorChanged(slot);
}

void TMainForm::historyChanged()
{
    setWindowModified(session_->document().modified());
    refreshEditMenu();
}

void TMainForm::closeEvent(QCloseEvent* event)
{
    const UiLanguage language = session_->preferences().language();
    // A send or an update stopped half way leaves the router half done; a
    // receive is simply cancelled as the window goes.
    const RouterStatus::Job job = session_->job();
    if (job == RouterStatus::Job::Send || job == RouterStatus::Job::Update) {
        if (!options_.dialogs->askYesNo(this, uiText(Text::CloseTitle, language),
                                        uiText(job == RouterStatus::Job::Send ? Text::CloseDuringSend : Text::CloseDuringUpdate, language),
                                        DefaultAnswer::No)) {
            event->ignore();
            return;
        }
        // The session stops the job as it goes.
        event->accept();
        return;
    }
    if (isWindowModified()
        && !options_.dialogs->askYesNo(this, uiText(Text::QuitTitle, language), uiText(Text::QuitQuestion, language),
                                       DefaultAnswer::No)) {
        event->ignore();
        return;
    }
    event->accept();
}

// A grid entered from the keyboard has a current cell at once: the last one used,
// or its first body cell.
void TMainForm::ensureCurrentCell(QTableView* view)
{
    if (view->currentIndex().isValid())
        return;
    const QModelIndex first = view->model()->index(0, 0);
    if (first.isValid())
        view->selectionModel()->setCurrentIndex(first, QItemSelectionModel::ClearAndSelect);
}

// Space or Enter on the current cell acts as a click on it.
bool TMainForm::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::FocusIn && (watched == SG || watched == SGN))
        ensureCurrentCell(static_cast<QTableView*>(watched));
    if (event->type() == QEvent::KeyPress && (watched == SG || watched == SGN)) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Space || key == Qt::Key_Return || key == Qt::Key_Enter) {
            if (watched == SG)
                SGClick(SG->currentIndex());
            else
                SGNClick(SGN->currentIndex());
            return true;
        }
    }
    return QMainWindow::eventFilter(watched, event);
}
