// The text pane driven by real key presses, mouse clicks, input-method events and the system
// clipboard, under Xvfb.
#include <QtTest>

#include <QApplication>
#include <QClipboard>
#include <QInputMethodEvent>
#include <QScrollBar>
#include <QTextLayout>

#include "lister/pane/line_pane.h"

namespace {

using Position = PaneLines::Position;

// Builds a PaneLines batch from Qt strings by converting each to UTF-8 with toStdString, so the
// pane gets the bytes a run would append.
PaneLines Batch(const QStringList& lines) {
  PaneLines batch;
  for (const QString& line : lines) batch.Append(line.toStdString());
  return batch;
}

// One key press: a key with modifiers, or the text typed.
struct Key {
  // Key_unknown marks an entry that carries typed text instead of a key; press() chooses its path
  // by whether text is empty, not by this field.
  Qt::Key key = Qt::Key_unknown;
  Qt::KeyboardModifiers modifiers = Qt::NoModifier;
  QString text;
};

Key K(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
  return {key, modifiers, {}};
}
Key T(const QString& text) { return {Qt::Key_unknown, Qt::NoModifier, text}; }

}  // namespace

Q_DECLARE_METATYPE(Position)
Q_DECLARE_METATYPE(QList<Key>)

class LinePaneTest : public QObject {
  Q_OBJECT

 private:
  std::unique_ptr<LinePane> pane;

  // Plays the list in order: a text entry goes through keyClicks, one click per character, and any
  // other entry is a single keyClick with its modifiers.
  void press(const QList<Key>& keys) {
    for (const Key& k : keys) {
      if (!k.text.isEmpty())
        QTest::keyClicks(pane.get(), k.text);
      else
        QTest::keyClick(pane.get(), k.key, k.modifiers);
    }
  }

 private slots:
  // Runs before each test: a new pane, shown and focused so key events reach it, holding an ASCII
  // line, a box-drawing line and a CJK line. Position-based checks all measure in this fixed font
  // and size.
  void init() {
    pane = std::make_unique<LinePane>();
    QFont font;
    font.setFamilies({"Noto Sans Mono CJK SC"});
    font.setPixelSize(12);
    pane->setFont(font);
    pane->resize(300, 200);
    pane->show();
    // QVERIFY aborts init if the window is never exposed, since later pixel positions need a
    // laid-out viewport.
    QVERIFY(QTest::qWaitForWindowExposed(pane.get()));
    pane->setFocus();
    pane->AppendLines(Batch({"root", "├──a.txt", "中文.txt"}));
  }

  // Drops the pane after each test so text, history and scroll state never carry into the next.
  void cleanup() { pane.reset(); }

  // Columns count UTF-8 bytes, not characters: in "home end", "<├──a.txt" is 1 + 9 + 5 = 15 bytes,
  // so after typing ">" at End the caret is at {1, 16}.
  void keysEditTheText_data() {
    QTest::addColumn<Position>("caret");
    QTest::addColumn<QList<Key>>("keys");
    QTest::addColumn<QString>("text");
    QTest::addColumn<Position>("after");
    const auto ctrl = Qt::ControlModifier;
    const auto shift = Qt::ShiftModifier;
    QTest::newRow("type") << Position{0, 2} << QList<Key>{T("XY")} << "roXYot\n├──a.txt\n中文.txt"
                          << Position{0, 4};
    QTest::newRow("enter splits") << Position{0, 2} << QList<Key>{K(Qt::Key_Return)}
                                  << "ro\not\n├──a.txt\n中文.txt" << Position{1, 0};
    QTest::newRow("backspace joins") << Position{1, 0} << QList<Key>{K(Qt::Key_Backspace)}
                                     << "root├──a.txt\n中文.txt" << Position{0, 4};
    QTest::newRow("delete joins") << Position{0, 4} << QList<Key>{K(Qt::Key_Delete)}
                                  << "root├──a.txt\n中文.txt" << Position{0, 4};
    // Column 3 sits just after the three-byte 中; one Backspace removes the whole character and
    // leaves column 0.
    QTest::newRow("backspace wide char") << Position{2, 3} << QList<Key>{K(Qt::Key_Backspace)}
                                         << "root\n├──a.txt\n文.txt" << Position{2, 0};
    QTest::newRow("arrows cross lines")
        << Position{0, 4} << QList<Key>{K(Qt::Key_Right), K(Qt::Key_Right), T("!")}
        << "root\n├!──a.txt\n中文.txt" << Position{1, 4};
    // The expected caret lands after 中 at byte column 3, not at the starting byte column 2, which
    // would fall inside a character.
    QTest::newRow("down keeps column")
        << Position{0, 2} << QList<Key>{K(Qt::Key_Down), K(Qt::Key_Down), T("|")}
        << "root\n├──a.txt\n中|文.txt" << Position{2, 4};
    QTest::newRow("home end") << Position{1, 3}
                              << QList<Key>{K(Qt::Key_Home), T("<"), K(Qt::Key_End), T(">")}
                              << "root\n<├──a.txt>\n中文.txt" << Position{1, 16};
    QTest::newRow("shift selects across lines, typing replaces")
        << Position{0, 2} << QList<Key>{K(Qt::Key_Down, shift), K(Qt::Key_End, shift), T("#")}
        << "ro#\n中文.txt" << Position{0, 3};
    QTest::newRow("ctrl end, ctrl home")
        << Position{1, 3} << QList<Key>{K(Qt::Key_End, ctrl), T("$"), K(Qt::Key_Home, ctrl), T("^")}
        << "^root\n├──a.txt\n中文.txt$" << Position{0, 1};
    QTest::newRow("select all and delete")
        << Position{1, 3} << QList<Key>{K(Qt::Key_A, ctrl), K(Qt::Key_Delete)} << ""
        << Position{0, 0};
    // The expected result needs "ab" to be one undo step: two undos remove the split and the
    // typing, and one redo brings back "ab" with the caret at {0, 2}.
    QTest::newRow("undo redo") << Position{0, 0}
                               << QList<Key>{T("ab"), K(Qt::Key_Return), K(Qt::Key_Z, ctrl),
                                             K(Qt::Key_Z, ctrl), K(Qt::Key_Z, ctrl | shift)}
                               << "abroot\n├──a.txt\n中文.txt" << Position{0, 2};
  }

  // Text joins the lines with "\n"; both it and the caret are checked against the row.
  void keysEditTheText() {
    QFETCH(Position, caret);
    QFETCH(QList<Key>, keys);
    pane->SetCaret(caret);
    press(keys);
    QTEST(pane->Text(), "text");
    QTEST(pane->Caret(), "after");
  }

  // The selection {0, 1} to {1, 3} spans "oot\n├"; copy, cut and paste go through the system
  // clipboard in that order, each step seeing the previous one's result.
  void clipboardCopyCutAndPaste() {
    QClipboard* clipboard = QApplication::clipboard();
    pane->SetCaret({0, 1});
    pane->SetCaret({1, 3}, true);
    QTest::keyClick(pane.get(), Qt::Key_C, Qt::ControlModifier);
    QCOMPARE(clipboard->text(), QString("oot\n├"));
    QTest::keyClick(pane.get(), Qt::Key_X, Qt::ControlModifier);
    QCOMPARE(pane->Text(), QString("r──a.txt\n中文.txt"));
    clipboard->setText("one\r\ntwo");  // line ends from another system
    QTest::keyClick(pane.get(), Qt::Key_V, Qt::ControlModifier);
    QCOMPARE(pane->Text(), QString("rone\ntwo──a.txt\n中文.txt"));
    // Pasted "\r\n" becomes a line break, and Bytes ends every line with "\r\n", the last one too.
    QCOMPARE(pane->Bytes(), std::string("rone\r\ntwo──a.txt\r\n中文.txt\r\n"));
  }

  void mouseClickPlacesTheCaretAndDragSelects() {
    // PointOf gives viewport coordinates for a position; clicking there must map back to the same
    // position.
    QTest::mouseClick(pane->viewport(), Qt::LeftButton, {}, pane->PointOf({2, 3}));
    QCOMPARE(pane->Caret(), (Position{2, 3}));
    QTest::mousePress(pane->viewport(), Qt::LeftButton, {}, pane->PointOf({1, 3}));
    // Built by hand so the move reports LeftButton as held, which a drag needs.
    QMouseEvent drag(QEvent::MouseMove, pane->PointOf({2, 6}),
                     pane->viewport()->mapToGlobal(pane->PointOf({2, 6})), Qt::NoButton,
                     Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(pane->viewport(), &drag);
    QTest::mouseRelease(pane->viewport(), Qt::LeftButton, {}, pane->PointOf({2, 6}));
    QCOMPARE(pane->SelectedText(), QString("──a.txt\n中文"));
    // Shift-click keeps the anchor of the earlier press at {1, 3} and moves only the other end, so
    // the selection becomes "ot\n├".
    QTest::mouseClick(pane->viewport(), Qt::LeftButton, Qt::ShiftModifier, pane->PointOf({0, 2}));
    QCOMPARE(pane->SelectedText(), QString("ot\n├"));
  }

  void inputMethodCommitsAndPreedit() {
    pane->SetCaret({0, 4});
    QInputMethodEvent preedit("zhong", {});
    QApplication::sendEvent(pane.get(), &preedit);
    QCOMPARE(pane->Text(), QString("root\n├──a.txt\n中文.txt"));  // pre-edit is not text yet
    QCOMPARE(pane->inputMethodQuery(Qt::ImSurroundingText).toString(), QString("root"));
    QCOMPARE(pane->inputMethodQuery(Qt::ImCursorPosition).toInt(), 4);
    QVERIFY(pane->inputMethodQuery(Qt::ImCursorRectangle).toRect().isValid());
    QInputMethodEvent commit;
    commit.setCommitString("中");
    QApplication::sendEvent(pane.get(), &commit);
    QCOMPARE(pane->Text(), QString("root中\n├──a.txt\n中文.txt"));
    // Commit inserts at the caret, which then moves past the three bytes of 中: 4 + 3 = 7.
    QCOMPARE(pane->Caret(), (Position{0, 7}));
    QInputMethodEvent replace;  // the input method takes back the character it committed
    // Replacement start -1 and length 1 remove the one character before the caret before inserting
    // 钟.
    replace.setCommitString("钟", -1, 1);
    QApplication::sendEvent(pane.get(), &replace);
    QCOMPARE(pane->Text(), QString("root钟\n├──a.txt\n中文.txt"));
  }

  // Appending 200 lines to the 3 from init gives 203; the view follows the end only while the
  // scroll bar sits at its maximum.
  void appendingFollowsTheEndOnlyWhileTheViewIsThere() {
    QScrollBar* bar = pane->verticalScrollBar();
    QStringList many;
    for (int i = 0; i < 200; ++i) many << QString("line %1").arg(i);
    pane->AppendLines(Batch(many));  // shown at the next refresh, at the latest from a timer
    // QTRY_VERIFY polls because the new lines may appear only when a timer refreshes the view.
    QTRY_VERIFY(bar->maximum() > 0);
    QCOMPARE(bar->value(), bar->maximum());
    QCOMPARE(pane->LineCount(), 203);
    bar->setValue(10);
    pane->AppendLines(Batch({"more"}));
    pane->Refresh();
    QCOMPARE(bar->value(), 10);
    QCOMPARE(pane->FirstVisibleLine(), 10);
    QTest::keyClick(pane.get(), Qt::Key_End, Qt::ControlModifier);
    QCOMPARE(bar->value(), bar->maximum());
    // Ctrl+End reaches the 204th line, "more", index 203, at its end, byte 4.
    QCOMPARE(pane->Caret(), (Position{203, 4}));
    QTest::keyClick(pane.get(), Qt::Key_PageUp);
    // A page at this height spans far fewer than 50 lines, so the bounds only check that PageUp
    // moved up by about a page.
    QVERIFY(pane->Caret().line < 203 && pane->Caret().line > 150);
  }

  void horizontalScrollingReachesTheEndOfTheWidestLine() {
    const QString wide = QString("├──") + QString("中").repeated(100);
    pane->AppendLines(Batch({wide}));
    pane->Refresh();
    // Measures the drawn width independently with QTextLayout in the pane's font; the scroll range
    // plus viewport must cover it with at most 20 pixels spare.
    QTextLayout layout(wide, pane->font());
    layout.beginLayout();
    layout.createLine();
    layout.endLayout();
    const qreal drawn = layout.lineAt(0).naturalTextWidth();
    QScrollBar* bar = pane->horizontalScrollBar();
    QVERIFY(bar->maximum() + pane->viewport()->width() >= drawn);
    QVERIFY(bar->maximum() + pane->viewport()->width() <= drawn + 20);
    QTest::keyClick(pane.get(), Qt::Key_End, Qt::ControlModifier);
    QVERIFY(bar->value() > 0);
    const int caretX = pane->PointOf(pane->Caret()).x();
    QVERIFY(caretX > 0 && caretX < pane->viewport()->width());
  }

  void measuringInTurnGivesEachLineItsOwnWidth_data() {
    // A line without "^" is measured as a single piece with an empty head.
    QTest::addColumn<QList<QByteArray>>("lines");  // each in two pieces, split at a "^"
    // Lines that share starts, as a tree's do, and ones that share bytes but not characters.
    QTest::newRow("tree") << QList<QByteArray>{"/r", "/r^  |├──a.txt", "  |├──^b.txt", "  ||c", ""};
    QTest::newRow("wide") << QList<QByteArray>{"中文^x", "中文x", "中^", "中文中", "中斤"};
    // The head ends inside a UTF-8 sequence that the tail completes; the pieces must measure like
    // the joined character.
    QTest::newRow("cut_character_completed")
        << QList<QByteArray>{"ab\xE4", "ab\xE4\xB8^\xAD", "ab\xE4\xB8", "ab"};
    // The literals are split so "A" is not read as another hex digit of the escape before it.
    QTest::newRow("bad_byte_then_more") << QList<QByteArray>{
        "ab\xF0\x9F\x98"
        "A",
        "ab\xF0\x9F^\x98\x80",
        "ab\xE4"
        "A",
        "ab\xE4\xB8\xAD"};
    QTest::newRow("tabs") << QList<QByteArray>{"\tx", "\t^\ty", "\t"};
  }

  void measuringInTurnGivesEachLineItsOwnWidth() {
    QFETCH(QList<QByteArray>, lines);
    // Two separate PaneWidths: InTurn works on one, and the other measures every joined line for
    // comparison.
    PaneWidths alone(pane->font());
    PaneWidths widths(pane->font());
    PaneWidths::InTurn inTurn(widths);
    for (const QByteArray& line : lines) {
      const qsizetype split = line.indexOf('^');
      // indexOf returns -1 with no "^", giving an empty head, and mid(0) then takes the whole line
      // as tail.
      const std::string head = split < 0 ? std::string() : line.left(split).toStdString();
      const std::string tail = line.mid(split + 1).toStdString();
      QCOMPARE(inTurn.Width({head, tail}), alone.Width(head + tail));
    }
  }

  void clearEmptiesThePaneAndItsHistory() {
    QTest::keyClicks(pane.get(), "typed");
    pane->Clear();
    QCOMPARE(pane->LineCount(), 0);
    QCOMPARE(pane->Bytes(), std::string());
    // Clear also empties the undo history, so Ctrl+Z cannot bring back "typed".
    QTest::keyClick(pane.get(), Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(pane->Text(), QString());
    QTest::keyClicks(pane.get(), "new");
    QCOMPARE(pane->Bytes(), std::string("new\r\n"));
  }
};

// QTEST_MAIN creates the QApplication the widgets and clipboard need; the moc include is required
// because the Q_OBJECT class lives in this .cpp file.
QTEST_MAIN(LinePaneTest)
#include "line_pane_test.moc"
