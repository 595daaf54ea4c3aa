// The effects window's script text, its reading back, the editor's pages and the window.
#include "EngineTestSupport.h"
#include "ScriptedPrompt.h"
#include "TestEnv.h"
#include "effects/EffectForm.h"
#include "effects/EffectsScript.h"
#include "platform/player/ui/PlayerWindow.h"
#include "platform/player/ui/VideoSurface.h"
#include "effects/ui/EffectEditor.h"
#include "effects/ui/EffectsWindow.h"
#include "items/ItemColumns.h"
#include "mainwindow/ToolWindows.h"
#include "mainwindow/ui/MainWindow.h"
#include "items/ItemsList.h"
#include "items/ui/ItemsGrid.h"
#include "platform/engine/EnginePresets.h"
#include "platform/engine/FFmpegVideoEngine.h"
#include "support/FileHelpers.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QProcess>
#include <QPushButton>
#include <QSignalSpy>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>

// The tests share one clip, made once in initTestCase, and one private home from m_env; both live
// as long as this object, so every test may read the clip and write into the home.
class TestEffects : public QObject {
    Q_OBJECT

    TestEnv m_env;
    // Holds the clip and every script and output the tests write; the folder is removed with the
    // object.
    QTemporaryDir m_dir;
    QString m_clip;

    // An unreadable file gives empty bytes, which never equal a script plus its closing CR LF, so
    // the comparison fails instead of passing.
    static QByteArray fileBytes(const QString &path)
    {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }

    // The first picture of a file as gray bytes, decoded by the ffmpeg program.
    static QByteArray firstPicture(const QString &path)
    {
        QProcess p;
        // Scaling to 160x120 gray gives exactly 19200 bytes, one per pixel, so a rotated 120x160
        // output is compared with the plain clip pixel for pixel.
        p.start("ffmpeg", {"-v", "error", "-i", path, "-frames:v", "1", "-vf", "scale=160:120,format=gray", "-f", "rawvideo", "-"});
        // On a timeout or a decoding error the output is empty, which the callers check before
        // comparing.
        p.waitForFinished(60000);
        return p.readAllStandardOutput();
    }
    // The share of pixels that differ plainly, beyond what encoding changes.
    static double changedShare(const QByteArray &a, const QByteArray &b)
    {
        // Pictures of different sizes, or none, count as wholly changed, returning 1.
        if (a.size() != b.size() || a.isEmpty())
            return 1;
        qsizetype changed = 0;
        for (qsizetype i = 0; i < a.size(); ++i)
            changed += qAbs(int(uchar(a[i])) - int(uchar(b[i]))) > 48;
        // The result is a fraction: 58 changed pixels out of 19200 gives about 0.003.
        return double(changed) / double(a.size());
    }

    // Presses OK on an editor and returns what it confirmed; empty when nothing was.
    static QString pressOk(EffectEditor &editor)
    {
        // The spy is connected before the click, so a signal emitted while the click is handled is
        // caught.
        QSignalSpy confirmed(&editor, &EffectEditor::effectConfirmed);
        editor.findChild<QPushButton *>(QStringLiteral("cmdOK"))->click();
        // The first signal argument is the effect text; a refused OK emits nothing, which gives
        // the empty string.
        return confirmed.isEmpty() ? QString() : confirmed.first().at(0).toString();
    }

private slots:
    void initTestCase()
    {
        // Every test below reads this clip: two seconds of 160x120 pictures at 25 per second with
        // stereo sound.
        m_clip = m_dir.filePath("clip.mp4");
        // A failure here ends the test case, since no later test could work without the clip.
        QVERIFY(enginetest::makeClip(m_clip, enginetest::avSource + QStringList{"-c:v", "mpeg4", "-c:a", "aac"}));
    }

    void twelveLineExample()
    {
        // The backslash paths are copied into the script as they are given.
        const QString text = buildEffectsScript({"C:\\v\\a.avi", "C:\\v\\b.mpg"},
                                       {"TurnLeft (videoclip)", "Blur (videoclip, 1)", "WavSource (\"C:\\v\\m.wav\")"}, false);
        // Splitting on CR LF gives twelve lines, because the built text has no CR LF after its
        // last line.
        const QStringList lines = text.split(QStringLiteral("\r\n"));
        QCOMPARE(lines, (QStringList{"#The files:", "File1 = Directshowsource(\"C:\\v\\a.avi\")",
                                     "File2 = Directshowsource(\"C:\\v\\b.mpg\")", "videoclip = File1 ++ File2", "",
                                     "#The effects:", "videoclip = TurnLeft (videoclip)", "videoclip = Blur (videoclip, 1)",
                                     "audio = WavSource (\"C:\\v\\m.wav\")", "", "#Return the results:",
                                     "return AudioDub(videoclip, audio)"}));
        // Eleven line feeds and eleven CR LF pairs together prove that no bare line feed is used.
        QCOMPARE(text.count(QLatin1Char('\n')), 11);
        QCOMPARE(text.count(QStringLiteral("\r\n")), 11);
        // The writer adds the file's last CR LF.
        const QString path = m_dir.filePath("example.avs");
        QVERIFY(SaveTextFile(text, path));
        // The file holds the text in local 8-bit encoding followed by one more CR LF, added by
        // SaveTextFile.
        QCOMPARE(fileBytes(path), text.toLocal8Bit() + "\r\n");
    }

    void scriptShapes_data()
    {
        QTest::addColumn<QStringList>("sources");
        QTest::addColumn<QStringList>("effects");
        QTest::addColumn<bool>("dubEx");
        QTest::addColumn<QString>("expected");
        const QString head = QStringLiteral("#The files:\r\n");
        // One file is joined as "videoclip = File1"; an empty effects list still keeps its heading
        // and the blank line after it.
        QTest::newRow("one file, no effects") << QStringList{"/m/a.mp4"} << QStringList{} << false
                                              << head + "File1 = Directshowsource(\"/m/a.mp4\")\r\nvideoclip = File1\r\n\r\n#The effects:\r\n\r\n#Return the results:\r\nreturn videoclip";
        // With no files the joining line is left as "videoclip = " with nothing after it.
        QTest::newRow("empty video list") << QStringList{} << QStringList{"Reverse (videoclip)"} << false
                                          << head + "videoclip = \r\n\r\n#The effects:\r\nvideoclip = Reverse (videoclip)\r\n\r\n#Return the results:\r\nreturn videoclip";
        // A WavSource effect is written as an "audio =" line, and the result is returned through
        // AudioDub.
        QTest::newRow("audio alone") << QStringList{"/m/a.mp4"} << QStringList{"WavSource (\"/m/s.wav\")"} << false
                                     << head + "File1 = Directshowsource(\"/m/a.mp4\")\r\nvideoclip = File1\r\n\r\n#The effects:\r\naudio = WavSource (\"/m/s.wav\")\r\n\r\n#Return the results:\r\nreturn AudioDub(videoclip, audio)";
        // The flag only swaps AudioDub for AudioDubEx in the return line.
        QTest::newRow("AudioDubEx") << QStringList{"/m/a.mp4"} << QStringList{"WavSource (\"/m/s.wav\")"} << true
                                    << head + "File1 = Directshowsource(\"/m/a.mp4\")\r\nvideoclip = File1\r\n\r\n#The effects:\r\naudio = WavSource (\"/m/s.wav\")\r\n\r\n#Return the results:\r\nreturn AudioDubEx(videoclip, audio)";
        // A path holding a quote is wrapped in triple quotes while the quotes inside it stay as
        // they are.
        QTest::newRow("path with a quote") << QStringList{"/m/say \"hi\".mp4"} << QStringList{} << false
                                           << head + "File1 = Directshowsource(\"\"\"/m/say \"hi\".mp4\"\"\")\r\nvideoclip = File1\r\n\r\n#The effects:\r\n\r\n#Return the results:\r\nreturn videoclip";
    }
    void scriptShapes()
    {
        QFETCH(QStringList, sources);
        QFETCH(QStringList, effects);
        QFETCH(bool, dubEx);
        QFETCH(QString, expected);
        const QString text = buildEffectsScript(sources, effects, dubEx);
        QCOMPARE(text, expected);
        // Read back, the lists come out in order and write the same script again.
        const AvsContents back = parseEffectsScript(text + QStringLiteral("\r\n"));
        QCOMPARE(back.sources, sources);
        QCOMPARE(back.effects, effects);
        // Building again from what was read back must give the same text, so writing and reading
        // agree both ways.
        QCOMPARE(buildEffectsScript(back.sources, back.effects, dubEx), text);
    }

    void iconsByName_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("icon");
        QTest::newRow("turn") << "TurnLeft (videoclip)" << 21;
        QTest::newRow("subtitle") << "Subtitle (videoclip, \"Text\")" << 22;
        // This text names two effects, and the result follows the later match.
        QTest::newRow("last match wins") << "Subtitle (videoclip, \"Blur it\")" << 28;
        // WavSource wins even though the path contains another effect's name.
        QTest::newRow("WavSource above all") << "WavSource (\"/m/Crop.wav\")" << 17;
        // The match is case-sensitive, so the lowercase name gets 0.
        QTest::newRow("case matters") << "blur (videoclip, 1)" << 0;
        QTest::newRow("fade") << "FadeOut (videoclip, 100, color=0, fps=24.0)" << 30;
        QTest::newRow("borders") << "AddBorders (videoclip, 0, 0, 0, 0)" << 25;
    }
    void iconsByName()
    {
        QFETCH(QString, text);
        QFETCH(int, icon);
        QCOMPARE(GetIconEffectIdByName(text), icon);
    }

    // OK on each page with its defaults.
    void pageDefaults_data()
    {
        QTest::addColumn<QString>("page");
        QTest::addColumn<QString>("text");
        QTest::newRow("Rotates") << "Rotates" << "TurnLeft (videoclip)";
        QTest::newRow("SubTitle") << "SubTitle" << "Subtitle (videoclip, \"Text\")";
        QTest::newRow("Reverse") << "Reverse" << "Reverse (videoclip)";
        QTest::newRow("Flip") << "Flip" << "FlipHorizontal (videoclip)";
        QTest::newRow("Borders") << "Borders" << "AddBorders (videoclip, 0, 0, 0, 0)";
        QTest::newRow("Crop") << "Crop" << "Crop (videoclip, 0, 0, 0, 0)";
        QTest::newRow("Letterbox") << "Letterbox" << "Letterbox (videoclip, 0, 0)";
        QTest::newRow("Blur") << "Blur" << "Blur (videoclip, 0)";
        QTest::newRow("Sharpen") << "Sharpen" << "Sharpen (videoclip, 0)";
        QTest::newRow("Fade") << "Fade" << "FadeIn (videoclip, 100, color=0, fps=24.0)";
        QTest::newRow("AudioDub") << "AudioDub" << "WavSource (\"\")";
    }
    void pageDefaults()
    {
        QFETCH(QString, page);
        QFETCH(QString, text);
        EffectEditor editor;
        // The page's name becomes the window title.
        editor.showPage(page);
        QCOMPARE(editor.windowTitle(), page);
        // A page shown on its own is not an edit of an existing text.
        QVERIFY(!editor.m_editing);
        QCOMPARE(pressOk(editor), text);
        // The icon found from the default text must be the icon of the page that made it.
        QCOMPARE(GetIconEffectIdByName(text), EffectPageIcon(page));
    }

    // Each page's default, written by the window and converted by the engine: a playable
    // file in which the effect shows, or the same pictures where the default changes
    // nothing (zero borders, crop, bands, blur and sharpening). The sound page's default
    // names no file, which the script refuses with its reason.
    void pageDefaultsConvert_data()
    {
        QTest::addColumn<QString>("page");
        QTest::addColumn<QSize>("size");
        QTest::addColumn<bool>("changed");
        const QSize same(160, 120);
        // A quarter turn swaps the 160x120 clip to 120x160.
        QTest::newRow("Rotates") << "Rotates" << QSize(120, 160) << true;
        QTest::newRow("SubTitle") << "SubTitle" << same << true;
        QTest::newRow("Reverse") << "Reverse" << same << true;
        QTest::newRow("Flip") << "Flip" << same << true;
        QTest::newRow("Fade") << "Fade" << same << true;
        for (const char *page : {"Borders", "Crop", "Letterbox", "Blur", "Sharpen"})
            QTest::newRow(page) << page << same << false;
        // An invalid size marks the one row whose run is expected to fail.
        QTest::newRow("AudioDub") << "AudioDub" << QSize() << false;
    }
    void pageDefaultsConvert()
    {
        QFETCH(QString, page);
        QFETCH(QSize, size);
        QFETCH(bool, changed);
        EffectEditor editor;
        editor.showPage(page);
        // Script and output are named after the page, so the rows never overwrite each other's
        // files.
        const QString script = m_dir.filePath(page + ".avs");
        QVERIFY(SaveTextFile(buildEffectsScript({m_clip}, {pressOk(editor)}, false), script));
        const QString out = m_dir.filePath(page + ".mp4");
        FFmpegVideoEngine engine;
        RunSettings settings;
        // The source is the script itself; prepare reports whether the engine could open it, and
        // for the sound page it cannot.
        const bool opened = enginetest::prepare(engine, settings, script, out, EnginePresets::FormatMP4);
        const enginetest::RunResult r = enginetest::runEngine(engine, settings);
        // Even with a failed open runEngine still starts the run, and the reason arrives through
        // ConvertError.
        if (!size.isValid()) {
            QVERIFY(!opened);
            QVERIFY2(r.errorText.contains("WavSource names no sound file."), qPrintable(r.errorText));
            return;
        }
        QVERIFY2(opened && r.finished && r.errorCode == 0, qPrintable(r.errorText));
        const enginetest::Probed p = enginetest::probeFile(out);
        QVERIFY(p.ok);
        QCOMPARE(QSize(p.width, p.height), size);
        // Every effect here keeps the clip's two seconds, allowing 0.1 s either way.
        QVERIFY2(qAbs(p.duration - 2.0) < 0.1, qPrintable(QString::number(p.duration)));
        // The first picture, against the first of the clip converted as it is.
        const QByteArray plain = firstPicture(m_clip);
        QVERIFY(!plain.isEmpty());
        const QByteArray first = firstPicture(out);
        QVERIFY(!first.isEmpty());
        // With 19200 pixels, 0.003 allows about 57 changed pixels: an effect must change more than
        // that, a default that does nothing must stay within it.
        QCOMPARE(changedShare(first, plain) > 0.003, changed);
    }

    // SetFunction then OK gives the text back, for every page and for texts that hold
    // commas, quotes and brackets.
    void readBackGivesTheSameText_data()
    {
        QTest::addColumn<QString>("text");
        // The list includes an empty first AddBorders argument, negative crop values and a
        // triple-quoted subtitle with a comma, a percent sign and quotes inside it.
        for (const char *t : {"TurnRight (videoclip)", "Turn180 (videoclip)", "FlipVertical (videoclip)", "Reverse (videoclip)",
                              "Subtitle (videoclip, \"Hello\", x=16, y=32)",
                              "Subtitle (videoclip, \"a, b: [c] (d)\", x=1, y=2, font=\"DejaVu Sans, Bold\", size=30, text_color=16711680, first_frame=5, last_frame=9)",
                              "Subtitle (videoclip, \"\"\"say \"hi\", %{pts}\"\"\")",
                              "AddBorders (videoclip, 10, 20, 10, 20)", "AddBorders (videoclip, 1, 2, 3, 4, color=255)",
                              "AddBorders (videoclip, , 0, 0, 0)", "Crop (videoclip, 4, 8, -4, -8)",
                              "Letterbox (videoclip, 10, 12, x1=3, x2=5, color=65280)", "Letterbox (videoclip, 0, 0)",
                              "Blur (videoclip, 1)", "Sharpen (videoclip, -1)", "FadeOut (videoclip, 30, color=255, fps=25)",
                              "WavSource (\"/m/a, b.wav\")"})
            QTest::newRow(t) << QString::fromUtf8(t);
    }
    void readBackGivesTheSameText()
    {
        QFETCH(QString, text);
        EffectEditor editor;
        // SetFunction returns true only when the text matches one of the pages; the second
        // argument is the window's AudioDubEx flag.
        QVERIFY(editor.SetFunction(text, false));
        QVERIFY(editor.m_editing);
        QCOMPARE(pressOk(editor), text);
    }

    void editorEdges()
    {
        // Installed for this test only, the prompt records each message and answers with its
        // defaults instead of showing a dialog.
        ScriptedPrompt prompt;
        EffectEditor editor;
        // An empty subtitle is refused and the editor stays open on the text box.
        editor.SetFunction(QStringLiteral("Subtitle (videoclip, \"x\")"), false);
        editor.show();
        auto *text = editor.findChild<QLineEdit *>(QStringLiteral("txtSubTitleText"));
        text->clear();
        // OK is refused: no text is confirmed, the reason is shown once, and the editor stays
        // visible.
        QCOMPARE(pressOk(editor), QString());
        QCOMPARE(prompt.texts(), QStringList{"SubTitle text must be specified."});
        QVERIFY(editor.isVisible());
        // A text of an unknown function shows no page; OK stores nothing.
        EffectEditor unknown;
        // An unknown function name matches no page, so SetFunction returns false.
        QVERIFY(!unknown.SetFunction(QStringLiteral("Explode (videoclip)"), false));
        QCOMPARE(pressOk(unknown), QString());
        // The AudioDubEx tick follows the window's flag, and OK reports it.
        EffectEditor dub;
        dub.SetFunction(QStringLiteral("WavSource (\"/m/x.wav\")"), true);
        QSignalSpy confirmed(&dub, &EffectEditor::effectConfirmed);
        dub.findChild<QPushButton *>(QStringLiteral("cmdOK"))->click();
        // The third signal argument carries the AudioDubEx tick, set here from the flag passed to
        // SetFunction.
        QCOMPARE(confirmed.first().at(2).toBool(), true);
        // Number boxes take digits and "-" only.
        EffectEditor crop;
        crop.showPage(QStringLiteral("Crop"));
        crop.show();
        auto *left = crop.findChild<QLineEdit *>(QStringLiteral("txtCropLeft"));
        left->clear();
        QTest::keyClicks(left, QStringLiteral("-1a2.5"));
        // The letter and the dot are dropped as typed, so "-1a2.5" leaves "-125".
        QCOMPARE(left->text(), QStringLiteral("-125"));
        // The colour a form holds is written as red × 65536 + green × 256 + blue.
        EffectForm red = DefaultEffectForm(QStringLiteral("SubTitle"));
        // 255 × 65536 = 16711680, red at full with no green or blue; the default "Text" stays and
        // the colour is appended as text_color.
        red.boxes[QStringLiteral("txtSubTitleColor")] = QString::number(255 * 65536);
        QCOMPARE(BuildEffectText(red), QStringLiteral("Subtitle (videoclip, \"Text\", text_color=16711680)"));
    }

    // The window: the menu's pages, the editor's rows, the script it writes and reads back,
    // and the empty-list panels.
    void effectsWindow()
    {
        ScriptedPrompt prompt;
        FFmpegVideoEngine engine;
        ItemsList mainList;
        ItemsGrid mainGrid(&mainList);
        QStringList played;
        EffectsSetup setup;
        // The engine is used when files are added to the window's video list.
        setup.adding.engine = &engine;
        setup.mainGrid = &mainGrid;
        // Playing only records the path, so no player window is opened in this test.
        setup.play = [&](const QString &path) { played << path; };
        auto *window = new EffectsWindow(setup);
        window->show();
        // The menu holds eleven actions, as many as the pages listed in pageDefaults.
        QCOMPARE(window->effectsMenu()->actions().size(), 11);
        QVERIFY(window->findChild<QWidget *>(QStringLiteral("picVideoEmpty"))->isVisible());
        QVERIFY(window->findChild<QWidget *>(QStringLiteral("picEffectsEmpty"))->isVisible());
        // Add refuses an empty list.
        window->addToConverter();
        // With an empty video list, adding only shows this message.
        QCOMPARE(prompt.texts(), QStringList{"Files list is empty."});

        // A script with the clip and two effects, read into the window.
        const QString script = m_dir.filePath("read.avs");
        SaveTextFile(buildEffectsScript({m_clip}, {"TurnLeft (videoclip)", "Crop (videoclip, 0, 0, 100, 100)"}, false), script);
        // Reading the script fills both grids and hides both empty panels.
        window->GetAVSFile(script);
        QCOMPARE(window->videoGrid()->list()->rowCount(), 1);
        QCOMPARE(window->effectsGrid()->rowCount(), 2);
        // Column 1 holds the effect text; column 0 keeps the icon id in its user data, 21 for
        // TurnLeft as in iconsByName.
        QCOMPARE(window->effectsGrid()->item(1, 1)->text(), QStringLiteral("Crop (videoclip, 0, 0, 100, 100)"));
        QCOMPARE(window->effectsGrid()->item(0, 0)->data(Qt::UserRole).toInt(), 21);
        QVERIFY(!window->findChild<QWidget *>(QStringLiteral("picVideoEmpty"))->isVisible());
        QVERIFY(!window->findChild<QWidget *>(QStringLiteral("picEffectsEmpty"))->isVisible());

        // Editing the selected row keeps its place; Cancel changes nothing.
        window->effectsGrid()->selectRow(1);
        // The editor works on the selected row, so OK replaces row 1 in place rather than
        // appending a row.
        window->EditEffect(false);
        QVERIFY(window->editor());
        // The width box is the third number of the Crop text, so 90 replaces the first 100.
        window->editor()->findChild<QLineEdit *>(QStringLiteral("txtCropWidth"))->setText(QStringLiteral("90"));
        window->editor()->findChild<QPushButton *>(QStringLiteral("cmdOK"))->click();
        QCOMPARE(window->effectsGrid()->item(1, 1)->text(), QStringLiteral("Crop (videoclip, 0, 0, 90, 100)"));
        window->EditEffect(false);
        window->editor()->findChild<QLineEdit *>(QStringLiteral("txtCropWidth"))->setText(QStringLiteral("10"));
        window->editor()->findChild<QPushButton *>(QStringLiteral("cmdCancel"))->click();
        QCOMPARE(window->effectsGrid()->item(1, 1)->text(), QStringLiteral("Crop (videoclip, 0, 0, 90, 100)"));
        // The window's own script must match the free builder fed with the current rows in order.
        QCOMPARE(window->buildEffectsScript(), buildEffectsScript({m_clip}, {"TurnLeft (videoclip)", "Crop (videoclip, 0, 0, 90, 100)"}, false));

        // Run writes effects.avs in the home and plays it.
        window->Run();
        // Run writes effects.avs into the private home and hands that path to the play callback.
        QCOMPARE(played, QStringList{m_env.path("effects.avs")});
        // The written file ends with the extra CR LF that SaveTextFile adds.
        QCOMPARE(fileBytes(played.first()), window->buildEffectsScript().toLocal8Bit() + "\r\n");

        // Removing every effect shows the empty panel again.
        window->effectsGrid()->selectAll();
        window->RemoveEffects();
        QCOMPARE(window->effectsGrid()->rowCount(), 0);
        QVERIFY(window->findChild<QWidget *>(QStringLiteral("picEffectsEmpty"))->isVisible());
        // Escape closes the window.
        QPointer<EffectsWindow> alive(window);
        QTest::keyClick(window, Qt::Key_Escape);
        // The deletion is deferred, so the check retries until the event loop has run.
        QTRY_VERIFY(alive.isNull());
    }

    // The main window's opener shows the effects window it owns, with an item's script
    // read back, and plays files in the player window.
    void mainWindowOpensTheEffectsWindow()
    {
        // The settings need the three groups; a space in a group name is written as %20, as
        // QSettings escapes it.
        m_env.writeSettings(QStringLiteral("[General]\n[Events]\n[IDv%20Tags]\n"));
        const QString script = m_dir.filePath("edit.avs");
        SaveTextFile(buildEffectsScript({m_clip}, {"Reverse (videoclip)"}, false), script);
        FFmpegVideoEngine engine;
        MainWindow main(&engine);
        main.load();
        // Both openers are checked after load, before the test calls them.
        QVERIFY(main.toolWindows().effects && main.toolWindows().play);
        main.toolWindows().effects(script);
        // The effects window is made as a child of the main window, so findChild reaches it.
        auto *window = main.findChild<EffectsWindow *>();
        QVERIFY(window && window->isVisible());
        QCOMPARE(window->effectsGrid()->item(0, 1)->text(), QStringLiteral("Reverse (videoclip)"));
        QCOMPARE(window->videoGrid()->list()->row(0).Source, m_clip);
        main.toolWindows().play(script);
        // The player window is also a child of main; the wait lasts until its first picture has
        // been drawn.
        QTRY_VERIFY(main.findChild<PlayerWindow *>() && !main.findChild<PlayerWindow *>()->screen()->picture().isNull());
    }

    // A script added to a list shows the rendered result's duration and streams.
    void scriptItemShowsTheRenderedResult()
    {
        const QString script = m_dir.filePath("item.avs");
        // The clip joined to itself lasts 2 + 2 = 4 seconds, and TurnRight swaps the size to
        // 120x160.
        SaveTextFile(buildEffectsScript({m_clip, m_clip}, {"TurnRight (videoclip)"}, false), script);
        FFmpegVideoEngine engine;
        ItemsList list;
        ItemsGrid grid(&list);
        AddVideoFilesToList({script}, &grid, nullptr, AddingSetup{&engine, {}, 0});
        QCOMPARE(list.rowCount(), 1);
        const ItemRow row = list.row(0);
        QCOMPARE(row.Source, script);
        // The time column shows the length of the rendered result, not of the script file.
        QCOMPARE(list.model()->text(0, COL_TIME), QStringLiteral("0:00:04"));
        QCOMPARE(list.model()->text(0, COL_FILEPROP_VIDEO_RESOLUTION), QStringLiteral("120x160"));
    }

    // The player window shows a script's pictures and closes on Escape; a damaged script
    // plays nothing and says so.
    void playerWindow()
    {
        const QString script = m_dir.filePath("play.avs");
        SaveTextFile(buildEffectsScript({m_clip}, {"FlipVertical (videoclip)"}, false), script);
        // The guarded pointer follows the window, since Escape may delete it.
        QPointer<PlayerWindow> player = PlayExternal(script);
        QTRY_VERIFY(player && !player->screen()->picture().isNull());
        QTest::keyClick(player, Qt::Key_Escape);
        // Escape may either delete the window or only hide it; both count as closed.
        QTRY_VERIFY(player.isNull() || !player->isVisible());
        // Deleting through a null pointer does nothing, so this only removes a window that was
        // merely hidden.
        delete player;
        const QString broken = m_dir.filePath("broken.avs");
        // The unclosed bracket makes the script unreadable.
        SaveTextFile(QStringLiteral("videoclip = Blur (\r\nreturn videoclip"), broken);
        PlayerWindow other;
        other.play(broken);
        // The failure is reported in the position label, and the wait lasts until it appears.
        QTRY_COMPARE(other.findChild<QLabel *>(QStringLiteral("lblPosition"))->text(), QStringLiteral("Cannot play this file."));
    }
};

// QTEST_MAIN makes a QApplication, which the windows and widgets of these tests need.
QTEST_MAIN(TestEffects)
#include "tst_effects.moc"
