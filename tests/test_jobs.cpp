#include "config/config_files.h"
#include "form_fixture.h"
#include "text/texts.h"
#include "ui/job_bar.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QMenuBar>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>

#include <array>
#include <thread>

namespace {
// The window against a router that takes 150 ms over every reply: each wait of
// the exchange also takes a little wall time, so a whole receive lasts about a
// second and the user has time to act while it runs.
class JobTest : public FormTest {
protected:
    void SetUp() override
    {
        FormTest::SetUp();
        plugIn(RouterMode::Routes);
        router.image = largestConfiguration();
        routerBefore = router.image;
    }
    void slowRouter()
    {
        router.clock = &clock;
        router.faults.replyDelayMs = 150;
        router.wait = [this](std::uint32_t ms) {
            clock.advance(ms);
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        };
    }
    QByteArray lastFile() const
    {
        QFile file(QDir(workFolder()).filePath(QStringLiteral("last.qorv")));
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }
    // Until the bar shows that the job has gone past `percent` of its way.
    bool barPast(int percent)
    {
        return tickUntil([&] { return form->jobBar->isVisible() && form->jobBar->bar()->value() > percent; });
    }
    // Cancels the job as the user does, and how long the bar took to go.
    qint64 cancelBy(bool escape)
    {
        QElapsedTimer took;
        took.start();
        if (escape)
            press(Qt::Key_Escape);
        else
            QTest::mouseClick(form->jobBar->cancelButton(), Qt::LeftButton);
        EXPECT_TRUE(tickUntil([&] { return form->jobBar->isHidden(); }));
        return took.elapsed();
    }

    ConfigImage routerBefore;
};
} // namespace

// Recibir, then Cancelar or Escape while the bar moves: gone within half a
// second, in either language; what the user had — the configuration on screen,
// its undo history, last.qorv — is exactly as it was, and the log says so.
TEST_F(JobTest, CancelledReceiveLeavesEverythingAsItWas)
{
    struct Case {
        const char* name;
        UiLanguage language;
        bool escape;
        const char* receiving;  // the bar's words
        const char* said;       // the log's last line
    };
    const std::array<Case, 2> cases = {{
        {"Cancelar clicked, in Spanish", UiLanguage::Spanish, false, "Recibiendo la configuración",
         "Recepción cancelada: no ha cambiado nada"},
        {"Escape, in English", UiLanguage::English, true, "Receiving the configuration",
         "Receive cancelled: nothing was changed"},
    }};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        storeSetting(QStringLiteral("Idioma/Idioma"), static_cast<int>(c.language));
        slowRouter();
        ASSERT_NO_FATAL_FAILURE(startAtFirstControl(keysAndSynth()));
        const ConfigImage before = form->session().image();
        const QByteArray lastBefore = lastFile();
        EXPECT_TRUE(form->jobBar->isHidden()) << "no bar while nothing runs";

        press(Qt::Key_R, Qt::ControlModifier);
        ASSERT_TRUE(barPast(3));
        const int early = form->jobBar->bar()->value();
        ASSERT_TRUE(barPast(early + 3)) << "the bar moves";
        EXPECT_TRUE(form->jobBar->bar()->format().startsWith(QString::fromUtf8(c.receiving)))
            << form->jobBar->bar()->format().toStdString();
        EXPECT_EQ(form->jobBar->cancelButton()->text(), uiText(Text::Cancel, c.language));
        EXPECT_FALSE(form->botonRecibir->isEnabled()) << "one job at a time";
        // Conectar had the focus and waits with the rest: Cancelar holds it,
        // and says what it stops.
        EXPECT_EQ(QApplication::focusWidget(), form->jobBar->cancelButton());
        // (", comprobando" follows once the check has begun)
        EXPECT_TRUE(form->jobBar->cancelButton()->accessibleName().startsWith(
            uiText(Text::Cancel, c.language) + QStringLiteral(": ") + QString::fromUtf8(c.receiving)))
            << form->jobBar->cancelButton()->accessibleName().toStdString();

        // Where the focus goes as the job ends: only where it waits (the log)
        // and back to Conectar; a screen reader hears every stop on the way.
        std::vector<QWidget*> focused;
        const QMetaObject::Connection watch = QObject::connect(
            qApp, &QApplication::focusChanged, [&focused](QWidget*, QWidget* now) { focused.push_back(now); });
        EXPECT_LT(cancelBy(c.escape), 500);
        EXPECT_EQ(logLines().back(), QString::fromUtf8(c.said));
        EXPECT_EQ(form->session().image(), before);
        EXPECT_FALSE(form->undoAction->isEnabled()) << "nothing entered the history";
        EXPECT_EQ(lastFile(), lastBefore);
        finishJob();  // the router's owed replies fall quiet
        EXPECT_TRUE(form->botonRecibir->isEnabled());
        EXPECT_EQ(QApplication::focusWidget(), form->botonConectar) << "the focus is given back";
        QObject::disconnect(watch);
        for (QWidget* now : focused)
            EXPECT_TRUE(now == form->Memo1 || now == form->botonConectar || (!c.escape && now == form->jobBar->cancelButton()))
                << "the focus passed by " << (now ? now->objectName().toStdString() : std::string("nothing"));
        EXPECT_EQ(form->session().image(), before);
        EXPECT_EQ(lastFile(), lastBefore);
        form.reset();
    }
}

// Enviar cancelled half way: the configuration stays marked as not sent, the
// log says the router may hold part of it, and it does.
TEST_F(JobTest, CancelledSendKeepsTheUnsentMarkAndSaysTheRouterMayHoldPart)
{
    slowRouter();
    router.image = keysAndSynth();
    routerBefore = router.image;
    ASSERT_NO_FATAL_FAILURE(startAtFirstControl(largestConfiguration()));
    clickCell(form->SG, 2, 3);  // an edit: the configuration is no longer what was stored
    ASSERT_TRUE(form->configurationModified());
    const ConfigImage sent = form->session().image();

    press(Qt::Key_E, Qt::ControlModifier);
    ASSERT_TRUE(barPast(15));  // some 40 of the 128 blocks written
    EXPECT_TRUE(form->jobBar->bar()->format().startsWith(QStringLiteral("Enviando la configuración")));
    EXPECT_LT(cancelBy(false), 500);
    const QStringList lines = logLines();
    ASSERT_GE(lines.size(), 2);
    EXPECT_EQ(lines[lines.size() - 2], QString::fromUtf8("Envío cancelado"));
    EXPECT_EQ(lines.back(), QString::fromUtf8("La configuración del QORV puede haber quedado escrita a medias"));
    EXPECT_TRUE(form->configurationModified()) << "the unsent mark stays";
    finishJob();
    EXPECT_NE(router.image, routerBefore) << "the router was written in part";
    EXPECT_NE(router.image, sent) << "but not whole";
    EXPECT_EQ(form->session().image(), sent);
}

// While a receive runs the configuration waits: a click on a matrix cell
// changes nothing and undo is not offered; the window still switches language,
// and the bar's words follow it. The receive then ends as usual.
TEST_F(JobTest, DuringAReceiveTheConfigurationWaitsAndTheWindowStillAnswers)
{
    slowRouter();
    ASSERT_NO_FATAL_FAILURE(startAtFirstControl(keysAndSynth()));
    clickCell(form->SG, 2, 3);
    ASSERT_TRUE(form->undoAction->isEnabled());
    const ConfigImage edited = form->session().image();

    QTest::mouseClick(form->botonRecibir, Qt::LeftButton);
    ASSERT_TRUE(barPast(2));
    clickCell(form->SG, 2, 4);
    EXPECT_EQ(form->session().image(), edited) << "a click during the receive did nothing";
    EXPECT_FALSE(form->undoAction->isEnabled());
    EXPECT_FALSE(form->botonAbrir->isEnabled());
    EXPECT_FALSE(form->botonConectar->isEnabled());

    form->botonGuardar->setFocus(Qt::TabFocusReason);
    press(Qt::Key_I, Qt::AltModifier);
    ASSERT_TRUE(QTest::qWaitFor([&] { return form->Idioma1->isVisible(); }));
    press(Qt::Key_Down);
    press(Qt::Key_Return);
    EXPECT_EQ(form->botonRecibir->text(), QStringLiteral("Receive"));
    EXPECT_TRUE(form->jobBar->bar()->format().startsWith(QStringLiteral("Receiving the configuration")))
        << form->jobBar->bar()->format().toStdString();

    finishJob();
    EXPECT_EQ(logLines().back(), QStringLiteral("Received configuration"));
    EXPECT_EQ(form->session().image(), router.image);
    EXPECT_TRUE(form->jobBar->isHidden());
    EXPECT_TRUE(form->undoAction->isEnabled());
}

// Closing while a send runs asks first, and No (the default) keeps the window
// and the send; closing while a receive runs does not ask.
TEST_F(JobTest, ClosingDuringASendAsksFirst)
{
    slowRouter();
    ASSERT_NO_FATAL_FAILURE(startAtFirstControl(keysAndSynth()));
    press(Qt::Key_E, Qt::ControlModifier);
    ASSERT_TRUE(barPast(1));
    EXPECT_FALSE(form->close());
    ASSERT_EQ(dialogs.questions.size(), 1u);
    EXPECT_EQ(dialogs.questions[0].first, QStringLiteral("Trabajo en curso"));
    EXPECT_TRUE(dialogs.questions[0].second.startsWith(QString::fromUtf8("Se está enviando la configuración")));
    EXPECT_EQ(dialogs.defaults[0], DefaultAnswer::No);
    EXPECT_TRUE(form->isVisible());
    EXPECT_TRUE(form->jobBar->isVisible()) << "the send goes on";
    finishJob();
    EXPECT_EQ(logLines().back(), QString::fromUtf8("Configuración enviada"));
    EXPECT_EQ(router.image, keysAndSynth());

    press(Qt::Key_R, Qt::ControlModifier);
    ASSERT_TRUE(barPast(1));
    EXPECT_TRUE(form->close());
    EXPECT_EQ(dialogs.questions.size(), 1u) << "a receive is simply cancelled";
}

// An update is a job like the others: its bar shows it, closing asks first, and
// once the flash is erased Escape cannot stop it — the log says so and the
// update goes on to its end.
TEST_F(JobTest, AnUpdateOnceErasedCannotBeCancelled)
{
    plugIn(RouterMode::Update);
    ASSERT_NO_FATAL_FAILURE(startAtFirstControl(keysAndSynth()));
    dialogs.openAnswers.push_back(QStringLiteral(QORV_SOURCE_DIR "/data/demo-firmware.hex"));
    QTest::mouseClick(form->botonHexFile, Qt::LeftButton);
    ASSERT_TRUE(form->botonTodo->isEnabled());
    QTest::mouseClick(form->botonTodo, Qt::LeftButton);
    ASSERT_TRUE(tickUntil([&] { return log().contains(QStringLiteral("Flash borrada")); }));
    EXPECT_TRUE(form->jobBar->isVisible());
    EXPECT_TRUE(form->jobBar->bar()->format().startsWith(QStringLiteral("Actualizando el firmware")));
    EXPECT_FALSE(form->botonHexFile->isEnabled()) << "the file waits with the rest";

    EXPECT_FALSE(form->close());
    ASSERT_EQ(dialogs.questions.size(), 1u);
    EXPECT_TRUE(dialogs.questions[0].second.startsWith(QString::fromUtf8("Se está actualizando el firmware")));

    press(Qt::Key_Escape);
    EXPECT_TRUE(log().contains(QStringLiteral("La actualización no se puede cancelar: la flash ya se ha borrado")));
    ASSERT_TRUE(tickUntil([&] { return log().contains(QStringLiteral("QORV actualizado")); }));
    EXPECT_TRUE(form->jobBar->isHidden());
    EXPECT_EQ(router.mode, RouterMode::Routes) << "the new firmware runs";
}

// While another window is active the window's own focus still waits and comes
// back: Recibir, pressed and then taken away by its job and by the router
// going, has the focus again afterwards, so the next Space presses it again.
TEST_F(JobTest, TheFocusWaitsAlsoWhileAnotherWindowIsActive)
{
    ASSERT_NO_FATAL_FAILURE(startAtFirstControl(keysAndSynth()));
    press(Qt::Key_Tab, Qt::ShiftModifier);
    ASSERT_EQ(form->focusWidget(), form->botonRecibir);
    QWidget other;
    other.show();
    other.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&other));
    ASSERT_FALSE(form->isActiveWindow());

    QTest::mouseClick(form->botonRecibir, Qt::LeftButton);
    ASSERT_TRUE(form->jobBar->isVisible());
    EXPECT_EQ(form->focusWidget(), form->jobBar->cancelButton());
    finishJob();
    EXPECT_EQ(logLines().back(), QString::fromUtf8("Configuración recibida"));
    EXPECT_EQ(form->focusWidget(), form->botonRecibir);

    router.unplug();
    tick(1500);
    ASSERT_FALSE(form->botonRecibir->isEnabled());
    EXPECT_EQ(form->focusWidget(), form->Memo1);
    router.plugIn();
    tick(1500);
    ASSERT_TRUE(form->botonRecibir->isEnabled());
    EXPECT_EQ(form->focusWidget(), form->botonRecibir);
}

// A router that answers one byte a reply, a little late, and sends one of its
// replies twice: Recibir ends with the router's own image on screen and in
// last.qorv, never with every byte shifted by the copy.
TEST_F(JobTest, OneByteRouterWithAStrayCopyIsReceivedAsItIs)
{
    for (std::uint32_t latency : {6u, 120u}) {
        SCOPED_TRACE(testing::Message() << latency << " ms a reply");
        router.clock = &clock;
        router.wait = [this](std::uint32_t ms) { clock.advance(ms); };
        router.bytesPerReply = 1;
        router.faults = SimFaults{};
        router.faults.replyDelayMs = latency;
        ASSERT_NO_FATAL_FAILURE(startAtFirstControl(keysAndSynth()));
        router.faults.strayCopyOf = router.routesReplies() + 80;
        router.faults.strayLagMs = 1;

        press(Qt::Key_R, Qt::ControlModifier);
        // 12288 requests, each waited for by thousands of reads: minutes under the sanitizers.
        ASSERT_TRUE(tickUntilJobEnds(
            form->session(),
            [this] {
                tick();
                QCoreApplication::processEvents();
            },
            std::chrono::minutes(5)));
        EXPECT_EQ(logLines().back(), QString::fromUtf8("Configuración recibida"));
        EXPECT_EQ(form->session().image(), router.image);
        EXPECT_EQ(lastFile(), QByteArray(reinterpret_cast<const char*>(router.image.rawBytes()), kImageSize));
        form.reset();
    }
}

// Conectar, and Recibir before the router's answer to the connect's question
// was read; the router is then pulled out, or falls silent, during the
// receive. The answer the receive collected on its way must not bring the
// exchange back: Recibir and Enviar stay disabled until the user connects again.
TEST_F(JobTest, AnAnswerOwedToConectarDoesNotReviveAGoneRouter)
{
    struct Case {
        const char* name;
        bool unplug;
    };
    for (const Case& c : {Case{"pulled out", true}, Case{"silent", false}}) {
        SCOPED_TRACE(c.name);
        router.plugIn();
        router.faults = SimFaults{};
        router.clock = &clock;
        router.wait = [this](std::uint32_t ms) { clock.advance(ms); };
        router.faults.replyDelayMs = 20;
        ASSERT_NO_FATAL_FAILURE(startAtFirstControl(keysAndSynth()));
        tick(100);  // the start's own question answered

        press(Qt::Key_Space);  // Conectar
        tick();                // its question goes out; the answer is 20 ms away
        ASSERT_FALSE(log().endsWith(QStringLiteral("QORV en modo rutas"))) << "not heard yet";
        const QStringList before = logLines();
        if (c.unplug)
            router.faults.unplugAfter = 40;
        else
            router.faults.answersLeft = 40;
        press(Qt::Key_R, Qt::ControlModifier);
        finishJob();
        tick(200);

        const QStringList after = logLines().mid(before.size());
        EXPECT_TRUE(after.contains(QStringLiteral("QORV desconectado"))) << after.join('|').toStdString();
        EXPECT_FALSE(after.contains(QStringLiteral("QORV en modo rutas"))) << after.join('|').toStdString();
        EXPECT_EQ(logLines().back().toStdString(), "QORV desconectado");
        EXPECT_FALSE(form->botonRecibir->isEnabled());
        EXPECT_FALSE(form->botonEnviar->isEnabled());
        EXPECT_EQ(form->session().image(), keysAndSynth()) << "nothing received";
        form.reset();
    }
}
