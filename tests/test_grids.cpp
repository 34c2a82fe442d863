/*
 * Tests of the routing matrix and the device table as the window shows them, run on the FormTest
 * fixture. Each test starts or loads a ConfigImage, then clicks or keys cells, and checks the
 * models' texts, the stored image bytes, the saved preferences, the signals the models emit, and
 * pixels grabbed from the grids. The helpers in the anonymous namespace turn model indices and
 * header lines into points in a picture of a whole grid, header views included, so a pixel check
 * can aim at one body cell or one line of a header cell. twoAndThree is the image most tests
 * share.
 */
#include "form_fixture.h"
#include "ui/grid_painting.h"

#include <QApplication>
#include <QHeaderView>
#include <QScrollBar>
#include <QSignalSpy>

#include <QTest>
#include <QWheelEvent>

#include <array>
#include <cstring>

namespace {
// Values passed as `line` to headerText, matrixHeaderCell and headerPixel: the header line holding
// a device's name and the line holding its port's name.
constexpr int kNames = MatrixLayout::kNameHeader;
constexpr int kPorts = MatrixLayout::kPortHeader;

ConfigImage twoAndThree()
{
    ConfigImage image = ConfigImage::empty();
    putDevice(image, 0, 0x0A1B, 0x00FF, 4294967295u, 2, "Keys");
    putDevice(image, 1, 0x1234, 0x5678, 42, 3, "Synth");
    return image;
}

// A picture of a grid is of the whole grid: its viewport is beside the header views.
QColor pixel(QTableView* view, const QImage& shot, int column, int row, QPoint offset = {5, 5})
{
    // visualRect is in viewport coordinates, so adding the viewport's position inside the grid
    // moves it into the grabbed picture; the offset samples a few pixels inside the cell's
    // top-left corner.
    const QRect rect = view->visualRect(view->model()->index(row, column));
    return shot.pixelColor(view->viewport()->pos() + rect.topLeft() + offset);
}

// Where the matrix draws a header cell, in a picture of the whole grid.
QRect matrixHeaderCell(QTableView* view, Qt::Orientation orientation, int section, int line)
{
    const bool across = orientation == Qt::Horizontal;
    const QHeaderView* header = across ? view->horizontalHeader() : view->verticalHeader();
    const auto& depths = across ? MatrixLayout::kHeaderRowHeights : MatrixLayout::kHeaderColumnWidths;
    int start = 0;
    for (int before = 0; before < line; ++before)
        start += depths[static_cast<std::size_t>(before)];
    // sectionViewportPosition follows the header's scroll, so the rectangle stays right after the
    // grid scrolls. Size and depth are cut by one pixel so the rectangle ends before the next cell
    // begins.
    const int position = header->sectionViewportPosition(section);
    const int size = header->sectionSize(section) - 1;
    const int depth = depths[static_cast<std::size_t>(line)] - 1;
    // In the top header, sections run left to right and lines stack downward; in the side header
    // the two roles swap. Translating by the header view's position gives whole-grid coordinates.
    return (across ? QRect(position, start, size, depth) : QRect(start, position, depth, size)).translated(header->pos());
}

QColor headerPixel(QTableView* view, const QImage& shot, Qt::Orientation orientation, int section, int line,
                   QPoint offset = {5, 5})
{
    return shot.pixelColor(matrixHeaderCell(view, orientation, section, line).topLeft() + offset);
}
} // namespace

TEST_F(FormTest, MatrixTextsAndSizes)
{
    // Each case gives the lines per side and the square size expected of SG for its image.
    struct Case {
        const char* name;
        ConfigImage image;
        int cells;
        int side;
    };
    ConfigImage withEmpty = ConfigImage::empty();
    putDevice(withEmpty, 0, 1, 1, 1, 2, "A");
    putDevice(withEmpty, 1, 2, 2, 2, 0, "Hidden");
    putDevice(withEmpty, 2, 3, 3, 3, 1, "C");
    const std::array<Case, 3> cases = {{
        {"no devices", ConfigImage::empty(), 1, 235},
        {"2 and 3 ports", twoAndThree(), 6, 393},
        {"a device without ports in between", withEmpty, 4, 330},
    }};
    // The window starts once. Each case loads its image straight into the document, and the grids
    // are checked as they refill from that load alone.
    start();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        form->session().document().load(c.image);
        auto& m = form->matrixModel();
        EXPECT_EQ(m.rowCount(), c.cells);
        EXPECT_EQ(m.columnCount(), c.cells);
        EXPECT_EQ(form->SG->size(), QSize(c.side, c.side));
        EXPECT_EQ(headerText(Qt::Vertical, 0, kNames), QStringLiteral("MIDI"));
        EXPECT_EQ(headerText(Qt::Horizontal, 0, kNames), QStringLiteral("MIDI"));
        EXPECT_EQ(headerText(Qt::Vertical, 0, kPorts), QStringLiteral("In"));
        EXPECT_EQ(headerText(Qt::Horizontal, 0, kPorts), QStringLiteral("Out"));
        EXPECT_EQ(text(m, 0, 0), QStringLiteral("X")) << "MIDI thru, on in an empty image";
        EXPECT_TRUE(routeOn(*form, 0, 0));
    }
    // The last case: "C" starts where "Hidden" would have.
    auto& m = form->matrixModel();
    EXPECT_EQ(headerText(Qt::Horizontal, 3, kNames), QStringLiteral("C"));
    for (int i = 0; i < m.rowCount(); ++i) {
        EXPECT_NE(headerText(Qt::Horizontal, i, kNames), QStringLiteral("Hidden"));
        EXPECT_NE(headerText(Qt::Vertical, i, kNames), QStringLiteral("Hidden"));
    }

    form->session().document().load(twoAndThree());
    EXPECT_EQ(headerText(Qt::Horizontal, 3, kNames), QStringLiteral("Synth"));
    EXPECT_EQ(headerText(Qt::Vertical, 3, kNames), QStringLiteral("Synth"));
    EXPECT_TRUE(headerText(Qt::Horizontal, 4, kNames).isEmpty()) << "only the first port carries the name";
    EXPECT_EQ(headerText(Qt::Horizontal, 5, kPorts), QStringLiteral("Out 3"));
    EXPECT_EQ(headerText(Qt::Vertical, 3, kPorts), QStringLiteral("In 1"));
}

TEST_F(FormTest, ClickingBodyCellsTogglesEachKindOfRoute)
{
    startWith(twoAndThree());
    const ConfigImage& image = form->session().image();
    const ConfigImage before = image;
    QTableView* sg = form->SG;

    // (2, 4): source port 1 of device 0 to destination port 1 of device 1.
    QTest::mouseClick(sg->viewport(), Qt::LeftButton, {}, sg->visualRect(cell(sg, 2, 4)).center());
    EXPECT_TRUE(routeOn(*form, 2, 4));
    // The click writes route table entry 0: source device 0, destination device 1, and 0x02 in
    // byte 3 of the entry.
    EXPECT_EQ(image.routeSlot(0)[0], 0);
    EXPECT_EQ(image.routeSlot(0)[1], 1);
    EXPECT_EQ(image.routeSlot(0)[2 + 1], 0x02);
    EXPECT_EQ(sg->currentIndex(), cell(sg, 2, 4));

    // A second click clears the mask but keeps the entry. Only the route table's first ten bytes
    // may differ from the start, so nothing else in the image moved.
    clickCell(sg, 2, 4);
    EXPECT_FALSE(routeOn(*form, 2, 4));
    EXPECT_EQ(image.routeEntryCount(), 1) << "the entry stays, all masks zero";
    for (std::size_t i = 0; i < kImageSize; ++i) {
        if (i < kRouteTableOffset || i >= kRouteTableOffset + 10) {
            ASSERT_EQ(image.rawBytes()[i], before.rawBytes()[i]) << i;
        }
    }

    // Routes that touch the router's own line are not table entries. MIDI thru is a flag, on in
    // this image, so the click turns it off. A port to or from MIDI is a bit in that device's
    // slot: bit 2 (0x04) for Synth's third port, bit 1 (0x02) for Keys' second.
    clickCell(sg, 0, 0);
    EXPECT_TRUE(image.midiThruOff());
    clickCell(sg, 0, 5);   // MIDI In -> Synth Out 3
    EXPECT_EQ(image.device(1).midiInMask, 0x04);
    clickCell(sg, 2, 0);   // Keys In 2 -> MIDI Out
    EXPECT_EQ(image.device(0).midiOutMask, 0x02);

    // Header cells and the corner give no click, and leave the current cell where it is.
    const ConfigImage unchanged = image;
    // The three points are a port line of the side header, a name line of the top header, and (10,
    // 10) in the logo corner. childAt finds the widget under each point, and the click is mapped
    // into that widget.
    const QModelIndex current = sg->currentIndex();
    const QRect sourceHeader = matrixHeaderCell(sg, Qt::Vertical, 2, kPorts);       // Keys In 2
    const QRect destinationHeader = matrixHeaderCell(sg, Qt::Horizontal, 2, kNames);  // Synth
    for (const QPoint at : {sourceHeader.center(), destinationHeader.center(), QPoint(10, 10)}) {
        QWidget* under = sg->childAt(at);
        ASSERT_NE(under, nullptr);
        QTest::mouseClick(under, Qt::LeftButton, {}, under->mapFrom(sg, at));
    }
    EXPECT_EQ(image, unchanged);
    EXPECT_EQ(sg->currentIndex(), current);
}

TEST_F(FormTest, RouteBitsBeyondThePortsAreNeverMarked)
{
    // Byte 8 of Keys' slot gets 0xFC, whose bits 2–7 all lie above Keys' two ports. The entry made
    // for Keys In 1 → Synth Out 1 then has byte 2 overwritten with 0xF8, bits 3–7 only, none
    // within Synth's three ports. Any mark beyond MIDI thru would therefore come from bits the
    // matrix must ignore.
    ConfigImage image = twoAndThree();
    image.deviceSlot(0)[8] = 0xFC;   // Keys has two ports
    image.toggleRoute(0, 0, 1, 0);
    image.routeSlot(0)[2] = 0xF8;    // Synth has three ports
    startWith(image);
    int marks = 0;
    auto& m = form->matrixModel();
    // routeOn's bool adds as 0 or 1.
    for (int r = 0; r < m.rowCount(); ++r)
        for (int c = 0; c < m.columnCount(); ++c)
            marks += routeOn(*form, r, c);
    EXPECT_EQ(marks, 1) << "only MIDI In -> MIDI Out";
}

TEST_F(FormTest, MatrixPaintsMarksColoursAndHeaderCells)
{
    ConfigImage image = twoAndThree();
    // Keys In 1 → Synth Out 1 is row 1, column 3; pixel takes the column before the row.
    image.toggleRoute(0, 0, 1, 0);
    startWith(image);
    // Preferences hold colours as 0x00BBGGRR, so 0x0000FF is red. The colours are set after the
    // start, and the grab below paints with them.
    form->session().preferences().setColor(0, 0x0000FF);  // red, as 0x00BBGGRR
    form->session().preferences().setColor(1, 0xFF0000);  // blue
    form->show();
    const QImage shot = form->SG->grab().toImage();
    QTableView* sg = form->SG;
    EXPECT_EQ(pixel(sg, shot, 3, 1, {15, 15}), QColor(0xB5, 0xE6, 0x1D)) << "route mark in the middle of its cell";
    EXPECT_EQ(pixel(sg, shot, 3, 1, {1, 1}), QColor(0x2A, 0x2A, 0x2A));
    EXPECT_EQ(pixel(sg, shot, 2, 1), QColor(0x28, 0x28, 0x28)) << "empty body cell";
    EXPECT_EQ(headerPixel(sg, shot, Qt::Vertical, 1, kPorts, {25, 20}), QColor(Qt::red)) << "Keys In 1";
    EXPECT_EQ(headerPixel(sg, shot, Qt::Horizontal, 3, kPorts, {20, 5}), QColor(Qt::blue)) << "Synth Out 1";
    EXPECT_EQ(headerPixel(sg, shot, Qt::Horizontal, 4, kNames, {15, 5}), QColor(0x3B, 0x3B, 0x3B)) << "second port's empty name cell";
    EXPECT_EQ(headerPixel(sg, shot, Qt::Vertical, 0, kNames, {150, 25}), QColor(Qt::black)) << "the router's own MIDI In";
    EXPECT_EQ(shot.pixelColor(0, 0), QColor(Qt::black)) << "the logo's ground";
    EXPECT_EQ(shot.pixelColor(155 + 5, 154 + 5), QColor(0x3B, 0x3B, 0x3B)) << "the corner beside the port names";
    // Column 154 and row 153 bound the logo's area; they must share one colour, and that colour is
    // not the black ground.
    EXPECT_EQ(shot.pixelColor(154, 20), shot.pixelColor(20, 153)) << "the corner's grid lines";
    EXPECT_NE(shot.pixelColor(154, 20), QColor(Qt::black));
    // On that ground, the logo's white lettering and red waves (a picture the
    // program carries: were it missing, the corner would be all black).
    int white = 0, red = 0;
    // Counts near-white and strongly red pixels over the logo's 155 × 154 area; the lower bounds
    // only show that the picture was drawn.
    for (int y = 0; y < 154; ++y) {
        for (int x = 0; x < 155; ++x) {
            const QColor c = shot.pixelColor(x, y);
            white += c.red() > 240 && c.green() > 240 && c.blue() > 240;
            red += c.red() > 180 && c.green() < 80 && c.blue() < 80;
        }
    }
    EXPECT_GT(white, 600);
    EXPECT_GT(red, 1000);
}

TEST_F(FormTest, DeviceTableRows)
{
    ConfigImage three = twoAndThree();
    // Names are in code page 1252: 0x80 is the euro sign, 0x93/0x94 curly quotes, 0xE9 é.
    putDevice(three, 2, 0xBEEF, 0x0001, 7, 1, "Drums \x80\x93\xE9\x94");
    struct Case {
        ConfigImage image;
        int rows;
        int height;
    };
    // Each case gives the number of device rows and the table's expected height. Its width stays
    // 385 whichever image is loaded.
    const std::array<Case, 2> cases = {{{ConfigImage::empty(), 0, 26}, {three, 3, 106}}};
    start();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.rows);
        form->session().document().load(c.image);
        EXPECT_EQ(form->deviceModel().rowCount(), c.rows);
        EXPECT_EQ(form->SGN->height(), c.height);
        EXPECT_EQ(form->SGN->width(), 385);
        EXPECT_EQ(form->deviceModel().headerCell(1).text, QStringLiteral("Dispositivo"));
        EXPECT_EQ(form->deviceModel().headerCell(2).text, QString::fromUtf8("Nºserie"));
        EXPECT_EQ(form->SGN->horizontalHeader()->height(), 25) << "the caption row";
    }
    auto& m = form->deviceModel();
    // Column 0 shows vendor and product as four zero-padded hex digits each (0x00FF gives "00FF").
    // Column 2 shows the serial as unsigned and column 3 the port count. The colour and
    // wastebasket columns, 4 and 5, carry no text.
    EXPECT_EQ(text(m, 0, 0), QStringLiteral("0A1B / 00FF"));
    EXPECT_EQ(text(m, 0, 1), QStringLiteral("Keys"));
    EXPECT_EQ(text(m, 0, 2), QStringLiteral("4294967295"));
    EXPECT_EQ(text(m, 1, 3), QStringLiteral("3"));
    EXPECT_EQ(text(m, 2, 0), QStringLiteral("BEEF / 0001"));
    // The name's code page 1252 bytes come out as their Unicode characters.
    EXPECT_EQ(text(m, 2, 1), QString::fromUtf8("Drums €“é”"));
    EXPECT_TRUE(text(m, 0, 4).isEmpty());
    EXPECT_TRUE(text(m, 0, 5).isEmpty());
}

TEST_F(FormTest, PickingAColourStoresOnlyThatSlot)
{
    ConfigImage three = twoAndThree();
    // Names are in code page 1252: 0x80 is the euro sign, 0x93/0x94 curly quotes, 0xE9 é.
    putDevice(three, 2, 0xBEEF, 0x0001, 7, 1, "Drums \x80\x93\xE9\x94");
    startWith(three);
    form->show();

    // Cancelling the dialog (nullopt) writes no ini file and leaves slot 2 at 2 × 65792 = 131584.
    dialogs.colorAnswers.push_back(std::nullopt);
    clickCell(form->SGN, 2, 4);
    EXPECT_FALSE(QFile::exists(iniPath()));
    EXPECT_EQ(form->session().preferences().colors()[2], 2u * 65792u);

    // The new colour repaints what shows it, Drums' colour cell and the names
    // beside and above its one port's lines (6), and nothing else.
    QSignalSpy devicesChanged(&form->deviceModel(), &QAbstractItemModel::dataChanged);
    QSignalSpy matrixChanged(&form->matrixModel(), &QAbstractItemModel::dataChanged);
    QSignalSpy matrixHeadersChanged(&form->matrixModel(), &QAbstractItemModel::headerDataChanged);
    dialogs.colorAnswers.push_back(QColor(0x11, 0x22, 0x33));
    clickCell(form->SGN, 2, 4);
    // QColor(0x11, 0x22, 0x33) is stored as 0x332211, with red in the low byte.
    EXPECT_EQ(form->session().preferences().colors()[2], 0x332211u);
    const auto ranges = [](const QSignalSpy& spy) {
        std::vector<std::pair<QModelIndex, QModelIndex>> result;
        for (const QList<QVariant>& signal : spy)
            result.emplace_back(signal[0].toModelIndex(), signal[1].toModelIndex());
        return result;
    };
    EXPECT_EQ(ranges(devicesChanged), (std::vector<std::pair<QModelIndex, QModelIndex>>{
                                          {cell(form->SGN, 2, 4), cell(form->SGN, 2, 4)}}));
    EXPECT_TRUE(matrixChanged.empty()) << "no route changed";
    std::vector<QList<QVariant>> headers(matrixHeadersChanged.begin(), matrixHeadersChanged.end());
    EXPECT_EQ(headers, (std::vector<QList<QVariant>>{{QVariant::fromValue(Qt::Vertical), 6, 6},
                                                     {QVariant::fromValue(Qt::Horizontal), 6, 6}}));
    const QImage matrixShot = form->SG->grab().toImage();
    EXPECT_EQ(headerPixel(form->SG, matrixShot, Qt::Horizontal, 6, kNames, {1, 1}), QColor(0x11, 0x22, 0x33))
        << "Drums above its column";
    EXPECT_EQ(headerPixel(form->SG, matrixShot, Qt::Vertical, 6, kNames, {1, 1}), QColor(0x11, 0x22, 0x33))
        << "Drums beside its row";
    QSettings ini(iniPath(), QSettings::IniFormat);
    // The ini holds only the changed slot, numbered from one, so slot 2 is color3.
    EXPECT_EQ(ini.allKeys(), QStringList{QStringLiteral("Colores/color3")});
    EXPECT_EQ(ini.value(QStringLiteral("Colores/color3")).toInt(), 0x332211);
    const QImage shot = form->SGN->grab().toImage();
    EXPECT_EQ(pixel(form->SGN, shot, 4, 2, {10, 10}), QColor(0x11, 0x22, 0x33));

    // A third pick, for Keys, is cancelled. colorInitials records each dialog's starting colour:
    // the first opened on black although Drums had a colour, and the third opened on the last
    // colour picked, 0x112233, although it is for another device.
    dialogs.colorAnswers.push_back(std::nullopt);
    clickCell(form->SGN, 0, 4);
    ASSERT_EQ(dialogs.colorInitials.size(), 3u);
    EXPECT_EQ(dialogs.colorInitials[0], QColor(Qt::black)) << "not preset with the device's colour";
    EXPECT_EQ(dialogs.colorInitials[2], QColor(0x11, 0x22, 0x33)) << "opens with the last pick";
}

TEST_F(FormTest, RemovingADeviceAsksFirst)
{
    ConfigImage three = twoAndThree();
    putDevice(three, 2, 0xBEEF, 0x0001, 7, 1, "Drums");
    // Keys In 1 → Drums Out 1 gives the image a route entry that involves Keys.
    three.toggleRoute(0, 0, 2, 0);
    startWith(three);

    dialogs.yesNo.push_back(false);
    clickCell(form->SGN, 1, 5);
    ASSERT_EQ(dialogs.questions.size(), 1u);
    EXPECT_EQ(dialogs.questions[0].first, QStringLiteral("Eliminar dispositivo"));
    EXPECT_EQ(dialogs.questions[0].second, QString::fromUtf8("¿Quiere eliminar Synth?"));
    EXPECT_EQ(form->session().image(), three);

    dialogs.yesNo.push_back(true);
    // Removing Keys takes its route entry with it, leaving the table empty, unlike a route
    // switched off, whose entry stays. The matrix keeps 1 + 3 (Synth) + 1 (Drums) lines.
    clickCell(form->SGN, 0, 5);
    EXPECT_EQ(dialogs.questions[1].second, QString::fromUtf8("¿Quiere eliminar Keys?"));
    auto& m = form->deviceModel();
    EXPECT_EQ(m.rowCount(), 2);
    EXPECT_EQ(text(m, 0, 1), QStringLiteral("Synth"));
    EXPECT_EQ(text(m, 1, 1), QStringLiteral("Drums"));
    EXPECT_EQ(form->matrixModel().rowCount(), 1 + 4);
    EXPECT_EQ(form->session().image().routeEntryCount(), 0);
}

TEST_F(FormTest, LargestConfigurationBuildsTheWholeMatrix)
{
    startWith(largestConfiguration());
    // 257 lines are the router's MIDI line plus 256 ports.
    EXPECT_EQ(form->matrixModel().rowCount(), 257);
    EXPECT_EQ(form->deviceModel().rowCount(), 32);
    // Far larger than the window: both grids stay inside it, 8 pixels from its
    // edges, and scroll over their whole content.
    form->show();
    const QRect client = form->clientArea()->rect();
    EXPECT_EQ(form->SG->geometry().right() + 1, client.width() - 8);
    EXPECT_EQ(form->SG->geometry().bottom() + 1, client.height() - 8);
    EXPECT_EQ(form->SGN->geometry().bottom() + 1, client.height() - 8);
    // Each matrix column is 31 pixels wide, so 257 × 31 in all, and each device row is 25 pixels
    // high.
    EXPECT_EQ(form->SG->horizontalHeader()->length(), 257 * 31);
    EXPECT_EQ(form->SG->viewport()->geometry().topLeft(), QPoint(155 + 47, 154 + 48)) << "beside the header lines";
    EXPECT_EQ(form->SGN->verticalHeader()->length(), 32 * 25);
    EXPECT_TRUE(form->SG->horizontalScrollBar()->isVisible());
    EXPECT_TRUE(form->SGN->verticalScrollBar()->isVisible());
    EXPECT_FALSE(form->SGN->horizontalScrollBar()->isVisible()) << "every column of the device table in view";
    // The device table ends left of the matrix: the two grids sit side by side without
    // overlapping.
    EXPECT_LE(form->SGN->geometry().right(), form->SG->geometry().left());
    // Scrolled to its far corner from the keyboard, the matrix still shows the
    // names beside and above the cells in view: the pixels there are the header
    // cells' fills, not what the grid itself has scrolled under them.
    form->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));
    form->SG->setFocus(Qt::TabFocusReason);
    // Ctrl+End moves the current cell to the last one, so both scroll bars leave zero.
    QTest::keyClick(form->SG, Qt::Key_End, Qt::ControlModifier);
    ASSERT_GT(form->SG->verticalScrollBar()->value(), 0);
    ASSERT_GT(form->SG->horizontalScrollBar()->value(), 0);
    const QImage shot = form->SG->grab().toImage();  // the grid with its header views
    // Name cells are filled with their device's colour from the preferences and every other header
    // cell with the plain header colour; this gives the fill each sampled header pixel should
    // have.
    const auto headerFill = [&](const MatrixCell& cell) {
        return cell.kind == MatrixCell::Kind::DeviceName ? colorFromTable(form->session().preferences().colors()[static_cast<std::size_t>(cell.deviceSlot)])
                                                         : GridColors::kHeader;
    };
    // The row and column under the viewport's last pixel are the last ones in view, deep in the
    // grid after the scroll.
    const int lastRow = form->SG->rowAt(form->SG->viewport()->height() - 1);
    const int lastColumn = form->SG->columnAt(form->SG->viewport()->width() - 1);
    ASSERT_GT(lastRow, 200);
    ASSERT_GT(lastColumn, 200);
    const QRect rowCell =
        form->SG->visualRect(form->matrixModel().index(lastRow, lastColumn)).translated(form->SG->viewport()->pos());
    // x 150 lies in the side header's name line and y 20 in the top header's, level with the last
    // visible row and column.
    EXPECT_EQ(shot.pixelColor(150, rowCell.center().y()), headerFill(form->matrixModel().headerCell(Qt::Vertical, lastRow, kNames)))
        << "the source's name on the left";
    EXPECT_EQ(shot.pixelColor(rowCell.left() + 25, 20), headerFill(form->matrixModel().headerCell(Qt::Horizontal, lastColumn, kNames)))
        << "the destination's name on top";

    // The device table, scrolled to its last device, keeps its caption row on
    // top: the wastebasket column's caption is the header's plain fill there.
    QTest::mouseClick(form->SGN->viewport(), Qt::LeftButton, {},
                      form->SGN->visualRect(form->deviceModel().index(0, 0)).center());
    ASSERT_EQ(QApplication::focusWidget(), form->SGN);
    QTest::keyClick(form->SGN, Qt::Key_End, Qt::ControlModifier);
    ASSERT_GT(form->SGN->verticalScrollBar()->value(), 0);
    const QImage devices = form->SGN->grab().toImage();
    const QHeaderView* captions = form->SGN->horizontalHeader();
    // The sample lands 14 pixels into the wastebasket column's section, at y 12 inside the
    // 25-pixel caption row.
    const int wastebaskets = captions->x() + captions->sectionViewportPosition(DeviceTableModel::kRemoveColumn) + 14;
    EXPECT_EQ(devices.pixelColor(wastebaskets, 12), GridColors::kHeader) << "the caption row stays in view";

    // The wheel over the names scrolls the matrix, as over its cells.
    for (QHeaderView* names : {form->SG->verticalHeader(), form->SG->horizontalHeader()}) {
        QScrollBar* bar = form->SG->verticalScrollBar();
        const int was = bar->value();
        const QPoint at = names->viewport()->rect().center();
        // An angle delta of +120 is one wheel notch up. Ctrl+End left the matrix scrolled down, so
        // the vertical bar must move back whichever header view gets the wheel.
        QWheelEvent wheel(at, names->viewport()->mapToGlobal(at), {}, {0, 120}, Qt::NoButton, Qt::NoModifier,
                          Qt::NoScrollPhase, false);
        QApplication::sendEvent(names->viewport(), &wheel);
        EXPECT_LT(bar->value(), was) << (names == form->SG->verticalHeader() ? "beside the rows" : "above the columns");
    }

    // A larger window shows more of them.
    const int narrower = form->SG->width();
    // All the extra width goes to the matrix: it grows by exactly 200 while the device table keeps
    // its width.
    form->resize(form->width() + 200, form->height() + 100);
    QApplication::processEvents();
    EXPECT_EQ(form->SG->width(), narrower + 200);
    clickCell(form->SG, 1, 2);
    EXPECT_TRUE(routeOn(*form, 1, 2));
    // The route table is full: a pair without an entry cannot be added, and the log says so.
    const ConfigImage before = form->session().image();
    // This pair would need a new entry and the table has none free, so the image stays as it was
    // and the log says why.
    clickCell(form->SG, 256, 256);
    EXPECT_FALSE(routeOn(*form, 256, 256));
    EXPECT_EQ(form->session().image(), before);
    EXPECT_EQ(logLines().back(), QStringLiteral("Tabla de rutas llena: no cabe otra ruta"));
}

TEST_F(FormTest, ColourThatCannotBeStoredStillLastsForThisRun)
{
    // The settings cannot be written, so storing the colour fails with an error dialog, yet the
    // preferences keep the new colour for this run.
    makeSettingsUnwritable();
    startWith(twoAndThree());
    dialogs.colorAnswers.push_back(QColor(0x11, 0x22, 0x33));
    clickCell(form->SGN, 0, 4);
    ASSERT_EQ(dialogs.errors.size(), 1u);
    EXPECT_TRUE(dialogs.errors[0].startsWith(QStringLiteral("Unable to write to ")));
    EXPECT_EQ(form->session().preferences().colors()[0], 0x332211u);
}

// A click on a route, its undo and its redo change that one cell: the matrix
// says so of that cell alone, and the device table hears nothing.
TEST_F(FormTest, ARouteSwitchedRepaintsItsOneCell)
{
    startWith(largestConfiguration());
    form->show();
    form->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));
    // Row 2, column 5 of the largest configuration, which is in view without scrolling.
    const QModelIndex target = cell(form->SG, 2, 5);  // Device 1 In 2 → Device 1 Out 5
    const bool wasOn = routeOn(*form, 2, 5);
    QSignalSpy matrixChanged(&form->matrixModel(), &QAbstractItemModel::dataChanged);
    QSignalSpy matrixReset(&form->matrixModel(), &QAbstractItemModel::modelReset);
    QSignalSpy devicesChanged(&form->deviceModel(), &QAbstractItemModel::dataChanged);
    QSignalSpy devicesReset(&form->deviceModel(), &QAbstractItemModel::modelReset);
    const QRect place = form->SG->visualRect(target);
    ASSERT_TRUE(form->SG->viewport()->rect().contains(place)) << "in view as the window opens";

    QTest::mouseClick(form->SG->viewport(), Qt::LeftButton, {}, place.center());
    ASSERT_NE(routeOn(*form, 2, 5), wasOn);
    // The keys go to the window, so undo and redo work from its shortcuts wherever the focus is.
    QTest::keyClick(form.get(), Qt::Key_Z, Qt::ControlModifier);
    ASSERT_EQ(routeOn(*form, 2, 5), wasOn);
    QTest::keyClick(form.get(), Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
    ASSERT_NE(routeOn(*form, 2, 5), wasOn);

    // Click, undo and redo give three dataChanged signals, each for the target cell alone, and
    // neither model is reset.
    ASSERT_EQ(matrixChanged.size(), 3);
    for (const QList<QVariant>& signal : matrixChanged) {
        EXPECT_EQ(signal[0].toModelIndex(), target);
        EXPECT_EQ(signal[1].toModelIndex(), target);
    }
    EXPECT_EQ(matrixReset.size(), 0);
    EXPECT_EQ(devicesChanged.size(), 0);
    EXPECT_EQ(devicesReset.size(), 0);
}

// A configuration from elsewhere names the same pair of devices twice, the
// route on in both: a click switches it off as the matrix shows it and as the
// image holds it, and a second click on again.
TEST_F(FormTest, ARouteNamedTwiceInTheTableGoesOffWithOneClick)
{
    ConfigImage image = keysAndSynth();  // Keys In 1 -> Synth Out 1, in one entry
    // Copies entry 0 into entry 1, so two table entries name the same pair with the same mask.
    std::memcpy(image.routeSlot(1), image.routeSlot(0), kRouteEntrySize);
    startWith(image);
    form->show();
    form->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));
    // lineOf maps a port number counted over all devices to its matrix line: port 0 is Keys In 1,
    // and port 2, after Keys' two, is Synth's first.
    const int row = MatrixLayout::lineOf(0), column = MatrixLayout::lineOf(2);  // Keys In 1, Synth Out 1
    ASSERT_TRUE(routeOn(*form, row, column));
    const QRect place = form->SG->visualRect(cell(form->SG, row, column));

    QTest::mouseClick(form->SG->viewport(), Qt::LeftButton, {}, place.center());
    EXPECT_FALSE(routeOn(*form, row, column));
    // After one click the pair is off both by routeOn and in every route forEachRoute lists, so
    // both entries were cleared, not only the first.
    EXPECT_FALSE(form->session().image().routeOn({0, 2}));
    bool listed = false;
    form->session().image().forEachRoute([&](const Route& r) { listed = listed || (r.source == 0 && r.destination == 2); });
    EXPECT_FALSE(listed) << "the route is off in the image, not only on screen";

    // A second click on the same cell turns the route back on.
    QTest::mouseClick(form->SG->viewport(), Qt::LeftButton, {}, place.center());
    EXPECT_TRUE(routeOn(*form, row, column));
    EXPECT_TRUE(form->session().image().routeOn({0, 2}));
}
