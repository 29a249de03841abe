// The window's widgets: made, placed, chained for Tab and wired to their handlers.
#include "lister/app/tfmain.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QFile>
#include <QFileDialog>
#include <QFocusEvent>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QShortcut>
#include <QSplitter>
#include <QTabWidget>
#include <QTimer>
#include <QVBoxLayout>

#include "lister/app/app_icon.h"
#include "lister/app/directory_list_box.h"
#include "lister/app/drive_combo_box.h"
#include "lister/app/glyph_text.h"
#include "lister/app/panel_frame.h"
#include "lister/app/path_box.h"
#include "lister/app/status_line.h"
#include "lister/app/user_prompts.h"
#include "lister/app/window_accessible.h"
#include "lister/core/caption.h"
#include "lister/core/default_glyphs.h"
#include "lister/core/document_file.h"
#include "lister/core/messages.h"
#include "lister/core/tree_run.h"
#include "lister/page/stylesheet.h"
#include "lister/pane/line_pane.h"
#include "lister/pane/pane_find.h"
#include "lister/web/banner.h"
#include "lister/web/web_preview.h"
#include "platform/error.h"
#include "platform/file_writer.h"
#include "platform/paths.h"
#include "platform/text.h"
#include "platform/volumes.h"

namespace {

// Height of the tool area: Panel1 fills it, and resizeEvent starts the work area directly below
// it.
constexpr int kToolHeight = 81;
// The banner's widest size; resizeEvent gives it this width only when the window is wide enough.
constexpr int kBannerWidth = 431;
// The folder list's starting width in Splitter1; it does not grow when the window is resized.
constexpr int kFolderListWidth = 185;
// Height of the status line kept at the window's bottom; both the starting size and the minimum
// size include it.
constexpr int kStatusHeight = 20;
// The tool area's controls end at cbSize's right edge; the banner gives way to them when the
// window is narrow, down to this width.
constexpr int kToolControlsRight = 490;
// With the controls' 490, this sets the narrowest window: 490 + 120 + 1 = 611 pixels, the extra 1
// being the banner's right margin.
constexpr int kNarrowestBanner = 120;
// The least height left for the folder list and tabs; the minimum window height is 81 + 160 + 20 =
// 261.
constexpr int kLowestWorkArea = 160;

// Names a widget and gives it a fixed rectangle in its parent's coordinates, then returns the same
// pointer with its own type so a member can be made and placed in one line.
template <typename W>
W* Place(W* widget, const char* name, int left, int top, int width, int height) {
  widget->setObjectName(name);
  widget->setGeometry(left, top, width, height);
  return widget;
}

// A PanelFrame with a one-pixel panel border, raised or plain as asked, owned by `parent`.
QFrame* MakePanel(QWidget* parent, const char* name, QFrame::Shadow shadow) {
  auto* panel = new PanelFrame(parent);
  panel->setObjectName(name);
  panel->setFrameStyle(QFrame::Panel | shadow);
  panel->setLineWidth(1);
  return panel;
}

// A font family list: the first one installed is used.
QFont AskFont(const QStringList& families, int pixelSize) {
  // Qt uses the first family in the list that is installed; the size is in pixels, not points.
  QFont font;
  font.setFamilies(families);
  font.setPixelSize(pixelSize);
  return font;
}

}  // namespace

// The comma operator runs InstallWindowAccessibility before the QWidget base is built, then passes
// `parent` on to it.
TFMain::TFMain(std::optional<std::string> dataFolder, std::string noDataFolder, QWidget* parent)
    : QWidget((InstallWindowAccessibility(), parent)),
      dataFolder_(std::move(dataFolder)),
      noDataFolder_(std::move(noDataFolder)),
      instance_([] {
        // A single counter for the whole process: the first window gets 1 and the next 2, so that
        // OwnDocumentName differs between windows of the same process.
        static int windows = 0;
        return ++windows;
      }()),
      ownPrompts_(std::make_unique<QtUserPrompts>()),
      prompts_(ownPrompts_.get()),
      pane_(nullptr),
      throttle_(std::chrono::milliseconds(25), [this] { PumpEvents(); }) {
  setObjectName("FMain");
  setWindowTitle(QString::fromStdString(lister::WindowCaption()));
  setWindowIcon(MakeAppIcon());
  // The client area; a 4-pixel border and a 19-pixel caption make the window 928 × 612, and
  // the status line adds its height below the work area.
  move(188, 79);
  // Client area of 920 × 605: 585 for the tool and work areas, plus the status line.
  resize(920, 585 + kStatusHeight);
  // 611 × 261, so resizeEvent always has room for the tool controls, a 120-pixel banner and the
  // work area's least height.
  setMinimumSize(kToolControlsRight + kNarrowestBanner + 1,
                 kToolHeight + kLowestWorkArea + kStatusHeight);
  setFont(AskFont({"MS Sans Serif", QApplication::font().family()}, 11));
  setBackgroundRole(QPalette::Button);
  setAutoFillBackground(true);
  // The order matters: the tool and work areas make the widgets, pane_ needs RichEdit1, and the
  // tab order, connections, shortcuts and names need every widget to exist.
  BuildToolArea();
  BuildWorkArea();
  statusLine = new StatusLine(this);
  statusLine->setObjectName("StatusLine");
  // pane_ was built with no pane because RichEdit1 did not exist yet; it is replaced here.
  pane_ = PaneSink(RichEdit1);
  SetTabOrder();
  Connect();
  BuildShortcuts();
  NameControls();
  // By now Connect has wired DirectoryChanged, so the handler is in place when the start folder is
  // set.
  ShowStartFolder();
  // Last step, because it reads EditS and opens the data folder the preview was given.
  FormCreate();
}

void TFMain::BuildToolArea() {
  Panel1 = MakePanel(this, "Panel1", QFrame::Raised);
  DriveComboBox1 = Place(new DriveComboBox(Panel1), "DriveComboBox1", 8, 9, 145, 19);
  eFileType = Place(new QLineEdit("*.*", Panel1), "eFileType", 160, 8, 33, 21);
  Button2 = Place(new QPushButton(QString::fromUtf8("开始"), Panel1), "Button2", 208, 6, 75, 25);
  stop = Place(new QPushButton(QString::fromUtf8("停止"), Panel1), "stop", 300, 6, 75, 25);
  Button1 = Place(new QPushButton(QString::fromUtf8("保存"), Panel1), "Button1", 392, 6, 75, 25);
  Label1 = Place(new QLabel(QString::fromUtf8("分隔线"), Panel1), "Label1", 8, 51, 47, 13);
  EditS = Place(new QLineEdit(GlyphText(lister::kDefaultVerticalUtf8), Panel1), "EditS", 62, 43, 17,
                21);
  EditG =
      Place(new QLineEdit(GlyphText(lister::kDefaultBranchUtf8), Panel1), "EditG", 94, 43, 17, 21);
  EditH = Place(new QLineEdit(GlyphText(lister::kDefaultHorizontalUtf8), Panel1), "EditH", 128, 43,
                17, 21);
  editSpace = Place(new QLineEdit(GlyphText(lister::kDefaultSpaceUtf8), Panel1), "editSpace", 168,
                    43, 17, 21);
  cbPath = Place(new QCheckBox(QString::fromUtf8("不显示文件"), Panel1), "cbPath", 208, 47, 97, 17);
  cbSpace =
      Place(new QCheckBox(QString::fromUtf8("目录线用空格"), Panel1), "cbSpace", 312, 47, 98, 17);
  // cbSize's right edge is at 416 + 73 = 489, just left of kToolControlsRight.
  cbSize = Place(new QCheckBox(QString::fromUtf8("文件大小"), Panel1), "cbSize", 416, 47, 73, 17);
  // Never shown or filled: runs stream the tree document to its file, so memory stays flat.
  Memo1 = Place(new QPlainTextEdit(Panel1), "Memo1", 376, 72, 65, 22);
  Memo1->hide();
  Panel4 = MakePanel(Panel1, "Panel4", QFrame::Raised);
  // With no margins, the banner's browser fills Panel4 completely.
  auto* bannerArea = new QVBoxLayout(Panel4);
  bannerArea->setContentsMargins(0, 0, 0, 0);
  banner = new Banner(Panel4);
  bannerArea->addWidget(banner->WebBrowser1());
  // eventFilter gets these four edits' FocusOut events and refills an emptied glyph; the mask edit
  // is not on the list, so an empty mask stays empty.
  for (QLineEdit* edit : {EditS, EditG, EditH, editSpace}) edit->installEventFilter(this);
}

void TFMain::BuildWorkArea() {
  Panel3 = MakePanel(this, "Panel3", QFrame::Plain);
  // NoFrame replaces the plain frame that MakePanel gave.
  Panel3->setFrameStyle(QFrame::NoFrame);
  auto* work = new QVBoxLayout(Panel3);
  work->setContentsMargins(0, 0, 0, 0);
  Splitter1 = new QSplitter(Qt::Horizontal, Panel3);
  Splitter1->setObjectName("Splitter1");
  Splitter1->setHandleWidth(3);
  // Neither side can be dragged down to nothing.
  Splitter1->setChildrenCollapsible(false);
  work->addWidget(Splitter1);

  Panel2 = new QWidget(Splitter1);
  Panel2->setObjectName("Panel2");
  auto* folders = new QVBoxLayout(Panel2);
  folders->setContentsMargins(0, 0, 0, 0);
  PathBox1 = new PathBox(Panel2);
  PathBox1->setObjectName("PathBox1");
  folders->addWidget(PathBox1);
  DirectoryListBox1 = new DirectoryListBox(Panel2);
  DirectoryListBox1->setObjectName("DirectoryListBox1");
  folders->addWidget(DirectoryListBox1);
  // A path typed in the box goes through ChooseFolder, as a dropped folder does.
  connect(PathBox1, &PathBox::FolderChosen, this, &TFMain::ChooseFolder);
  connect(PathBox1, &PathBox::NotAFolder, this,
          [this](const QString& typed) { statusLine->ShowNotAFolder(typed); });
  // Lets dragEnterEvent and dropEvent receive folders dragged onto any part of the window.
  setAcceptDrops(true);

  PageControl1 = new QTabWidget(Splitter1);
  PageControl1->setObjectName("PageControl1");
  // No parent yet; addTab below makes the tab widget its parent.
  TabSheet1 = new QWidget;
  TabSheet1->setObjectName("TabSheet1");
  auto* text = new QVBoxLayout(TabSheet1);
  text->setContentsMargins(0, 0, 0, 0);
  RichEdit1 = new LinePane(TabSheet1);  // never wraps
  RichEdit1->setObjectName("RichEdit1");
  RichEdit1->setFont(AskFont({QString::fromUtf8("宋体"), "Noto Sans Mono CJK SC"}, 12));
  // Both bars always show, so the pane's width and height do not change as lines arrive.
  RichEdit1->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  RichEdit1->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  text->addWidget(RichEdit1);
  new PaneFind(RichEdit1, TabSheet1, text);  // Ctrl+F in the tab
  TabSheet2 = new QWidget;
  TabSheet2->setObjectName("TabSheet2");
  auto* previewArea = new QVBoxLayout(TabSheet2);
  previewArea->setContentsMargins(0, 0, 0, 0);
  // The preview gets the data folder, or none, just as the window got it.
  preview = new WebPreview(dataFolder_, TabSheet2);
  previewArea->addWidget(preview->WebBrowser2());
  preview->AddFindBar(TabSheet2, previewArea);
  // The tab texts also name RichEdit1 and WebBrowser2 for screen readers in NameControls, so
  // NameControls must run after these calls.
  PageControl1->addTab(TabSheet1, QString::fromUtf8("文本"));
  PageControl1->addTab(TabSheet2, QString::fromUtf8("网页"));
  PageControl1->setCurrentIndex(0);

  // When the window is resized, the folder list keeps its width and the tabs take the change.
  Splitter1->setStretchFactor(0, 0);
  Splitter1->setStretchFactor(1, 1);
  // width() is already 920 here, so this gives 185 and 920 − 185 − 3 = 732.
  Splitter1->setSizes({kFolderListWidth, width() - kFolderListWidth - Splitter1->handleWidth()});

  SaveDialog1 = new QFileDialog(this);
  SaveDialog1->setObjectName("SaveDialog1");
  SaveDialog1->setAcceptMode(QFileDialog::AcceptSave);
  // The chosen name does not have to exist; the dialog does not ask before overwriting, and
  // Button1Click writes the whole file over any file already there.
  SaveDialog1->setFileMode(QFileDialog::AnyFile);
  SaveDialog1->setOption(QFileDialog::DontConfirmOverwrite, true);
}

void TFMain::SetTabOrder() {
  QWidget* const order[] = {Button2,           stop,         Button1,  DriveComboBox1, cbPath,
                            eFileType,         cbSpace,      EditS,    EditG,          EditH,
                            editSpace,         Panel4,       Memo1,    cbSize,         PathBox1,
                            DirectoryListBox1, PageControl1, RichEdit1};
  // Qt leaves widgets that take no focus out of the chain; the banner panel takes its place in
  // it all the same, so that what it will hold is reached from there.
  const Qt::FocusPolicy panelPolicy = Panel4->focusPolicy();
  Panel4->setFocusPolicy(Qt::TabFocus);
  // Links each widget to the next: 18 widgets give 17 calls, from Button2 to RichEdit1.
  for (std::size_t i = 1; i < std::size(order); ++i) setTabOrder(order[i - 1], order[i]);
  // Panel4 gets its own policy back, so it takes no focus outside the chain.
  Panel4->setFocusPolicy(panelPolicy);
}

void TFMain::Connect() {
  connect(Button2, &QPushButton::clicked, this, &TFMain::Button2Click);
  connect(stop, &QPushButton::clicked, this, &TFMain::stopClick);
  connect(Button1, &QPushButton::clicked, this, &TFMain::Button1Click);
  connect(DriveComboBox1, &QComboBox::currentIndexChanged, this, &TFMain::DriveComboBox1Change);
  // Copies the edit's text now and again on each change. The lambda refers to a member of texts_,
  // which lives as long as the window; the connection ends with `this`.
  const auto keep = [this](QLineEdit* edit, std::string& text) {
    text = edit->text().toStdString();
    connect(edit, &QLineEdit::textChanged, this,
            [&text](const QString& changed) { text = changed.toStdString(); });
  };
  // EditS is not kept here: texts_.vertical follows VertLine, set by SetVertLine from FormCreate
  // and cbSpaceClick, and Start calls cbSpaceClick first.
  keep(editSpace, texts_.space);
  keep(EditG, texts_.branch);
  keep(EditH, texts_.horizontal);
  keep(eFileType, texts_.mask);
  connect(cbSpace, &QCheckBox::toggled, this, &TFMain::cbSpaceClick);
  connect(cbSize, &QCheckBox::toggled, this, &TFMain::cbSpaceClick);
  // The preview loads only when the web tab is selected, not when it is built.
  connect(PageControl1, &QTabWidget::currentChanged, this, [this](int index) {
    if (PageControl1->widget(index) == TabSheet2) TabSheet2Show();
  });
  // A run's counts change with the pane's view, so that the window repaints once for both.
  connect(RichEdit1, &LinePane::Refreshed, this, [this] {
    if (running_) statusLine->ShowProgress(progress_, true);
  });
  // A folder chosen in the list updates the drive box to its volume, and updates the path box and
  // the status line.
  connect(DirectoryListBox1, &DirectoryListBox::DirectoryChanged, this, [this] {
    DriveComboBox1->ShowVolume(DirectoryListBox1->VolumeRoot());
    ShowChosenFolder();
  });
  // Enter in the mask or a glyph edit presses Start; the glyph edit first takes back its
  // default when emptied, as leaving it for the button would.
  for (QLineEdit* edit : {eFileType, EditS, EditG, EditH, editSpace}) {
    // `edit` is captured by value, so each connection knows which edit it came from.
    connect(edit, &QLineEdit::returnPressed, this, [this, edit] { StartFromKeyboard(edit); });
  }
}

void TFMain::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  Panel1->setGeometry(0, 0, width(), kToolHeight);
  // The banner stays at the right with a 1-pixel margin. At 920 wide, max(490, 488) = 490, and its
  // width is min(431, 429) = 429. At 1000 wide, it starts at 568 with its full 431.
  const int bannerLeft = std::max(kToolControlsRight, Panel1->width() - 1 - kBannerWidth);
  Panel4->setGeometry(bannerLeft, 1, std::min(kBannerWidth, Panel1->width() - 1 - bannerLeft),
                      kToolHeight - 2);
  // The work area takes whatever lies between the tool area and the status line: 605 − 81 − 20 =
  // 504 at the starting size.
  Panel3->setGeometry(0, kToolHeight, width(), height() - kToolHeight - kStatusHeight);
  statusLine->setGeometry(0, height() - kStatusHeight, width(), kStatusHeight);
}
