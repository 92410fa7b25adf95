/*
 * Builds the data selection screen as a Qt front end over TDataSentakuLogic, which holds the rows,
 * places, key captions and search state while this class only draws them and forwards input.
 * Execute calls prepare, which runs the logic's Prepare, fills the place combo and redraws; after
 * that, each click, key or timer calls into the logic and then redraws or updates captions from
 * it. Every signal handler is wrapped in guarded so a std::exception is reported instead of
 * leaving the event loop. m_drawing silences grid row changes while rows are rebuilt, and
 * m_closing, set in finish, makes later key and select handling do nothing.
 */
#include "selection/TDataSentakuBox.h"

#include "config/SystemDef.h"
#include "controls/QtInteraction.h"
#include "controls/ScreenTexts.h"
#include "controls/TxAnimeProgressDialog.h"
#include "db/ErrorReport.h"
#include "db/TDM.h"
#include "platform/Folders.h"
#include "platform/Interaction.h"
#include "selection/DataSentakuSeams.h"
#include "selection/ScreenCursor.h"
#include "selection/TDataSyosaiInfoBox.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QDesktopServices>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QTableWidget>
#include <QUrl>

#include <utility>

namespace zeruba::selection {

namespace {

// Fixed client size in pixels: build fixes the widget to it, and fitColumns derives the grid's
// room from kClientWidth, so a change here moves both.
constexpr int kClientWidth = 992;
constexpr int kClientHeight = 564;
constexpr int kToolHeight = 36;
// kBottomHeight holds the hint label (24) and the key row; kMargin is the outer layout margin on
// each side and also enters fitColumns' width sum.
constexpr int kBottomHeight = 64;
constexpr int kMargin = 4;
// Rows kept visible above the row of the data in use when the screen opens.
constexpr int kRowsAbove = 6;

// Converts the logic's std::string text, read as UTF-8, into a QString.
QString q(const std::string& text) {
    return QString::fromStdString(text);
}

// Turns a configured colour triple into a QColor, used for the header background and alternate
// rows.
QColor rgb(const config::TRgb& c) {
    return QColor(c.r, c.g, c.b);
}

// Tool buttons never take focus, so keyboard focus stays on the grid, whose event filter handles
// Enter and search keys.
QPushButton* flatButton(const char* caption, const char* name, QWidget* parent) {
    auto* button = new QPushButton(QString::fromUtf8(caption), parent);
    button->setObjectName(QString::fromUtf8(name));
    button->setFlat(true);
    button->setFocusPolicy(Qt::NoFocus);
    button->setMinimumWidth(64);
    return button;
}

// A slot that reports what it raises instead of letting it out of the event loop. It
// takes the signal's arguments that f takes (Qt tries fewer arguments until one fits).
template <class F> auto guarded(F f) {
    // The trailing return type only forms when f accepts the given arguments, so the lambda is
    // callable just with argument lists f takes; for example, currentCellChanged sends four ints,
    // but [this] { currentRowChanged(); } only fits the empty list. Only std::exception is caught;
    // any other throw passes through.
    return [f](auto&&... args) -> decltype(f(std::forward<decltype(args)>(args)...), void()) {
        try {
            f(std::forward<decltype(args)>(args)...);
        } catch (const std::exception& e) {
            db::ShowErrorDetail("TDataSentakuBox", e.what());
        }
    };
}

} // namespace

// If the database module is missing, or creating the logic or building fails, the error is
// reported and creation is marked failed; m_logic may then be null, which is why onKey, select,
// showEvent, closeEvent and SetParams test it.
TDataSentakuBox::TDataSentakuBox() {
    setObjectName("DataSentakuBox");
    // The same SystemMode flag decides in build whether the place chooser or the share controls
    // are shown.
    setWindowTitle(config::SystemMode != 0 ? "データ選択（サーバー）" : "データ選択");
    try {
        if (db::DM == nullptr) {
            throw std::runtime_error("no database module");
        }
        // The place source is made first because the logic is handed only its raw pointer; the box
        // keeps the owning pointer.
        m_placeSource = MakeDataPlaceSource(*db::DM);
        m_logic = std::make_unique<TDataSentakuLogic>(*db::DM);
        m_logic->SetPlaceSource(m_placeSource.get());
        m_logic->SetPeriodStyle({config::SystemDef.UseEraDates, db::GengoArray});
        InstallKyoyuSteps(*m_logic, this);
        // build reads m_logic->Columns() and CloudButtonShown(), so it must run after the logic
        // exists.
        build();
    } catch (const std::exception& e) {
        db::ShowErrorDetail("TDataSentakuBox.FormCreate", e.what());
        setCreationFailed();
    }
}

TDataSentakuBox::~TDataSentakuBox() = default;

// Widgets are parented to the box or its panels, so Qt deletes them with it. Column count, header
// text and widths come from the logic's Columns().
void TDataSentakuBox::build() {
    setFixedSize(kClientWidth, kClientHeight);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(kMargin, kMargin, kMargin, kMargin);
    layout->setSpacing(4);

    auto* tools = new QWidget(this);
    tools->setFixedHeight(kToolHeight);
    auto* toolLayout = new QHBoxLayout(tools);
    toolLayout->setContentsMargins(0, 0, 0, 0);
    m_placePanel = new QWidget(tools);
    auto* placeLayout = new QHBoxLayout(m_placePanel);
    placeLayout->setContentsMargins(0, 0, 0, 0);
    placeLayout->addWidget(new QLabel("データの場所:", m_placePanel));
    m_placeCombo = new QComboBox(m_placePanel);
    m_placeCombo->setObjectName("cmbDataPlace");
    m_placeCombo->setMinimumWidth(200);
    placeLayout->addWidget(m_placeCombo);
    m_placeButton = new QPushButton("設定", m_placePanel);
    m_placeButton->setObjectName("btnDataPlace");
    placeLayout->addWidget(m_placeButton);
    toolLayout->addWidget(m_placePanel);
    m_autoCheck = new QCheckBox("共有データの取得と保管を自動化する", tools);
    m_autoCheck->setObjectName("chkKyoyuAuto");
    m_autoCheck->setFocusPolicy(Qt::NoFocus);
    toolLayout->addWidget(m_autoCheck);
    toolLayout->addStretch(1);
    m_cloudButton = flatButton("ｸﾗｳﾄﾞ", "btnCloud", tools);
    m_storeButton = flatButton("共有保管", "btnKyoyuUp", tools);
    m_takeButton = flatButton("共有取得", "btnKyoyuDown", tools);
    m_searchOffButton = flatButton("検索解除", "btnKensakuKaijo", tools);
    m_searchButton = flatButton("検索", "btnKensaku", tools);
    m_infoButton = flatButton("情報", "btnInfo", tools);
    m_refreshButton = flatButton("更新", "btnRefresh", tools);
    for (QPushButton* b : {m_cloudButton, m_storeButton, m_takeButton, m_searchOffButton, m_searchButton, m_infoButton,
                           m_refreshButton}) {
        toolLayout->addWidget(b);
    }
    layout->addWidget(tools);

    m_grid = new QTableWidget(this);
    m_grid->setObjectName("grdDataList");
    // Whole rows are selected, one at a time, and cells are never edited; a row is the unit the
    // logic works with.
    m_grid->setColumnCount(gridcol::kCount);
    m_grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_grid->setSelectionMode(QAbstractItemView::SingleSelection);
    m_grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_grid->verticalHeader()->setVisible(false);
    m_grid->verticalHeader()->setDefaultSectionSize(22);
    m_grid->horizontalHeader()->setSectionsClickable(true);
    m_grid->horizontalHeader()->setHighlightSections(false);
    m_grid->setWordWrap(false);
    m_grid->setStyleSheet(QString("QHeaderView::section { background-color: %1; padding: 2px; }")
                              .arg(rgb(config::ColorSet.medium).name()));
    const auto& columns = m_logic->Columns();
    for (int c = 0; c < gridcol::kCount; ++c) {
        m_grid->setHorizontalHeaderItem(c, new QTableWidgetItem(q(columns[static_cast<std::size_t>(c)].header)));
        m_grid->setColumnWidth(c, columns[static_cast<std::size_t>(c)].width);
        // A column with a nominal width of 0 is hidden rather than drawn at zero width.
        m_grid->setColumnHidden(c, columns[static_cast<std::size_t>(c)].width == 0);
    }
    // The box filters the grid's events so Enter and the search keys are handled before the grid
    // acts on them.
    m_grid->installEventFilter(this);
    layout->addWidget(m_grid, 1);

    m_searchBox = new QLineEdit(this);
    m_searchBox->setObjectName("edtIncSearch");
    // Read-only and unfocusable: searchKey fills it from the logic's search text, and the user
    // never types into it. It floats over the grid and stays hidden until a search key starts a
    // search.
    m_searchBox->setReadOnly(true);
    m_searchBox->setMaxLength(static_cast<int>(kSearchMaxChars));
    m_searchBox->setFocusPolicy(Qt::NoFocus);
    m_searchBox->setStyleSheet("QLineEdit { background-color: #0a246a; color: white; font-weight: bold; }");
    m_searchBox->setFixedWidth(120);
    m_searchBox->hide();

    m_bottomPanel = new QWidget(this);
    m_bottomPanel->setFixedHeight(kBottomHeight);
    auto* bottom = new QVBoxLayout(m_bottomPanel);
    bottom->setContentsMargins(0, 0, 0, 0);
    bottom->setSpacing(2);
    m_hint = new QLabel(m_bottomPanel);
    m_hint->setObjectName("lblHint");
    m_hint->setFrameShape(QFrame::StyledPanel);
    m_hint->setFixedHeight(24);
    bottom->addWidget(m_hint);
    auto* keyRow = new QHBoxLayout();
    keyRow->setSpacing(2);
    // Index kEsc maps to Escape, kF12 to F12, and any other index k to the F key Key_F1 + k - 1,
    // so k = 3 gives F3 and the name btnF3. A click runs through onKey, the same path as releasing
    // that key.
    for (int k = 0; k < keybtn::kCount; ++k) {
        auto* key = new QPushButton(m_bottomPanel);
        key->setObjectName(k == keybtn::kEsc ? "btnEsc" : k == keybtn::kF12 ? "btnF12" : QString("btnF%1").arg(k));
        key->setFocusPolicy(Qt::NoFocus);
        key->setMinimumWidth(40);
        const int code = k == keybtn::kEsc ? Qt::Key_Escape : k == keybtn::kF12 ? Qt::Key_F12 : Qt::Key_F1 + k - 1;
        connect(key, &QPushButton::clicked, this, guarded([this, code] { onKey(code); }));
        m_keys[static_cast<std::size_t>(k)] = key;
        keyRow->addWidget(key, 1);
    }
    bottom->addLayout(keyRow);
    layout->addWidget(m_bottomPanel);

    // Stand-alone mode (SystemMode 0) hides the place chooser and shows the auto-share check and
    // both share buttons; other modes do the reverse.
    const bool standAlone = config::SystemMode == 0;
    m_placePanel->setVisible(!standAlone);
    m_autoCheck->setVisible(standAlone);
    m_storeButton->setVisible(standAlone);
    m_takeButton->setVisible(standAlone);
    m_cloudButton->setVisible(m_logic->CloudButtonShown());

    // Long hints of the controls, shown in the hint area.
    m_grid->setProperty("longHint", "データを選択し、[F12]キーまたは[Enter]キーで決定します。");
    m_refreshButton->setProperty("longHint", "データフォルダの内容からデータリストを作り直します。");
    m_infoButton->setProperty("longHint", "選択したデータの詳細情報を表示します。");
    m_takeButton->setProperty("longHint", "共有サーバーのデータをこのコンピュータに取得します。");
    m_storeButton->setProperty("longHint", "取得したデータを共有サーバーに保管します。");
    m_searchButton->setProperty("longHint", "検索条件を設定してデータリストを絞り込みます。");
    m_searchOffButton->setProperty("longHint", "検索条件を解除します。");

    // This signal also fires while drawRows rebuilds the grid; currentRowChanged drops those calls
    // through m_drawing.
    connect(m_grid, &QTableWidget::currentCellChanged, this, guarded([this] { currentRowChanged(); }));
    connect(m_grid, &QTableWidget::cellDoubleClicked, this, guarded([this] { select(); }));
    // A click in the lock column toggles the data lock, except in the linked-select processing
    // type, where the click does nothing.
    connect(m_grid, &QTableWidget::cellClicked, this, guarded([this](int, int column) {
                if (column == gridcol::kLock && m_logic->SyoriType() != kSyoriTypeLinkedSelect) {
                    m_logic->ToggleDataLock();
                    redraw();
                }
            }));
    // A header click redraws only when SortByColumn reports that the order changed.
    connect(m_grid->horizontalHeader(), &QHeaderView::sectionClicked, this, guarded([this](int column) {
                if (m_logic->SortByColumn(column)) {
                    redraw();
                }
            }));
    connect(m_refreshButton, &QPushButton::clicked, this, guarded([this] { refreshAll(); }));
    connect(m_infoButton, &QPushButton::clicked, this, guarded([this] { showDetails(); }));
    connect(m_takeButton, &QPushButton::clicked, this, guarded([this] {
                m_logic->KyoyuTakeOut();
                redraw();
            }));
    connect(m_storeButton, &QPushButton::clicked, this, guarded([this] {
                m_logic->KyoyuStoreBack();
                redraw();
            }));
    // clicked is emitted only by user action, so showing the saved setting in prepare does not
    // call SetKyoyuDataAuto.
    connect(m_autoCheck, &QCheckBox::clicked, this, guarded([this](bool on) {
                m_logic->SetKyoyuDataAuto(on);
                updateCaptions();
            }));
    // activated fires only on a user choice. The item's data is the place REC stored by
    // fillPlaces, not the combo index.
    connect(m_placeCombo, qOverload<int>(&QComboBox::activated), this,
            guarded([this](int index) { placeActivated(index); }));
    connect(m_placeButton, &QPushButton::clicked, this, guarded([this] { placeSettings(); }));
    connect(m_searchOffButton, &QPushButton::clicked, this, guarded([this] {
                m_logic->StopConditions();
                m_searchOffButton->setEnabled(false);
                redraw();
            }));
    // TODO: the search conditions dialog TDataListKensakuBox and the cloud share settings.
    for (QPushButton* b : {m_searchButton, m_cloudButton}) {
        connect(b, &QPushButton::clicked, this,
                [b] { platform::showInfo(withCaption(kNotInThisProgramFunction, b->text().toStdString())); });
    }
    // Single-shot: each search key restarts it with the interval the logic returns, so the search
    // box hides after a pause in typing.
    m_searchTimer.setSingleShot(true);
    connect(&m_searchTimer, &QTimer::timeout, this, guarded([this] { searchTimeout(); }));
    for (QWidget* w : {static_cast<QWidget*>(m_refreshButton), static_cast<QWidget*>(m_infoButton),
                       static_cast<QWidget*>(m_takeButton), static_cast<QWidget*>(m_storeButton),
                       static_cast<QWidget*>(m_searchButton), static_cast<QWidget*>(m_searchOffButton)}) {
        w->installEventFilter(this);
    }

    // The logic opens the details dialog through this callback, with the box as the dialog's
    // parent, and gets back what ask returns.
    m_logic->DetailsDialog = [this](const TDataListRec& row, const db::TDataInfomationRec& info) {
        return TDataSyosaiInfoBox::ask(row, info, this);
    };
}

// Manual free is reset before anything else, so without a logic it stays false; the parameters are
// then still parsed, into a struct that is dropped.
void TDataSentakuBox::SetParams(const ParamList& params) {
    setManualFree(false);
    if (m_logic) {
        m_logic->SetParams(params);
        setManualFree(m_logic->Params().manualFree);
        applyFormStyle(m_logic->Params().formStyle);
    } else {
        DataSentakuParams ignored;
        applyDataSentakuParams(params, ignored);
    }
}

// Non-modal: returns -1 after an error message and close when not initialized, otherwise shows the
// box and returns 1. Modal: returns -1 if the modal run is refused, else the result that finish
// passes to done.
std::int32_t TDataSentakuBox::Execute(bool modal) {
    setScreenCursor(Qt::ArrowCursor);
    if (!modal) {
        if (!initialized()) {
            platform::showError(withCaption(kScreenInitFailedMessage, windowTitle().toStdString()),
                                platform::MsgButton::Yes);
            close();
            return -1;
        }
        prepare();
        show();
        return 1;
    }
    if (modalRunRefused()) {
        return -1;
    }
    prepare();
    return showModalCentred();
}

void TDataSentakuBox::prepare() {
    // The logic is prepared first because the cloud button, search buttons, place list and rows
    // below all read from it.
    m_logic->Prepare();
    const std::uint8_t type = m_logic->SyoriType();
    m_cloudButton->setVisible(m_logic->CloudButtonShown());
    // Linked-select turns off both search buttons; otherwise only search-off follows whether
    // conditions are in use.
    if (type == kSyoriTypeLinkedSelect) {
        m_searchButton->setEnabled(false);
        m_searchOffButton->setEnabled(false);
    } else {
        m_searchOffButton->setEnabled(m_logic->ConditionsInUse());
    }
    fillPlaces();
    {
        // Signals stay blocked while the saved setting is shown, so no handler runs.
        const QSignalBlocker block(m_autoCheck);
        m_autoCheck->setChecked(config::SystemDef.KyoyuDataAuto);
    }
    redraw();
}

// Rebuilds the combo from the logic's places and makes current the entry whose REC equals the
// current place. With no match, the first item stays current; with several matches, the last one
// wins.
void TDataSentakuBox::fillPlaces() {
    const QSignalBlocker block(m_placeCombo);
    m_placeCombo->clear();
    for (const TDataPlaceItem& p : m_logic->Places()) {
        m_placeCombo->addItem(q(p.NAME), p.REC);
        if (p.REC == m_logic->Place()) {
            m_placeCombo->setCurrentIndex(m_placeCombo->count() - 1);
        }
    }
}

void TDataSentakuBox::redraw() {
    drawRows();
    updateCaptions();
}

// Each redraw rebuilds every item from the logic's rows. m_drawing covers setRowCount and
// setCurrentCell, which emit currentCellChanged.
void TDataSentakuBox::drawRows() {
    m_drawing = true;
    const auto& rows = m_logic->Rows();
    m_grid->clearContents();
    m_grid->setRowCount(static_cast<int>(rows.size()));
    const QColor normal = Qt::white;
    const QColor alternate = rgb(config::ColorSet.light);
    for (int r = 0; r < static_cast<int>(rows.size()); ++r) {
        const TGridRow& row = rows[static_cast<std::size_t>(r)];
        QColor background = normal;
        QColor foreground = Qt::black;
        // Damaged rows are red with white text, Prohibited rows grey, Alternate rows the light
        // configured colour, and Normal rows white.
        switch (row.colour) {
        case TRowColour::Alternate:
            background = alternate;
            break;
        case TRowColour::Damaged:
            background = QColor(255, 0, 0);
            foreground = Qt::white;
            break;
        case TRowColour::Prohibited:
            background = QColor(192, 192, 192);
            break;
        case TRowColour::Normal:
            break;
        }
        for (int c = 0; c < gridcol::kCount; ++c) {
            // The cloud, shared and lock columns show symbols from the row's flags instead of its
            // text; for example, a shared value of TakenOut shows ◆ and Shared shows ◇.
            QString text = q(row.text[static_cast<std::size_t>(c)]);
            if (c == gridcol::kCloud) {
                text = row.CLOUD != 0 ? "☁" : "";
            } else if (c == gridcol::kShared) {
                text = row.shared == TSharedIcon::TakenOut ? "◆" : row.shared == TSharedIcon::Shared ? "◇" : "";
            } else if (c == gridcol::kLock) {
                text = row.DATALOCK != 0 ? "■" : "";
            }
            auto* item = new QTableWidgetItem(text);
            item->setBackground(background);
            item->setForeground(foreground);
            if (c == gridcol::kNo || c == gridcol::kNendo) {
                item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
            } else if (c == gridcol::kCloud || c == gridcol::kLock || c == gridcol::kShared) {
                item->setTextAlignment(Qt::AlignCenter);
            } else {
                item->setTextAlignment(Qt::AlignLeft | Qt::AlignVCenter);
            }
            m_grid->setItem(r, c, item);
        }
    }
    // Header texts are reread from HeaderText on each redraw, replacing the Columns headers set in
    // build.
    for (int c = 0; c < gridcol::kCount; ++c) {
        m_grid->horizontalHeaderItem(c)->setText(q(m_logic->HeaderText(c)));
    }
    fitColumns();
    // The current cell is restored only when the logic has a current row, and always in the name
    // column.
    if (m_logic->CurrentRow() >= 0) {
        m_grid->setCurrentCell(m_logic->CurrentRow(), gridcol::kName);
    }
    m_drawing = false;
}

// Passes the nominal widths and the name column to controls::FitColumns. For example, with a frame
// of 1 and a scroll bar hint of 17, room = 992 - 8 - 2 - 17 = 965.
void TDataSentakuBox::fitColumns() {
    std::vector<int> widths;
    for (const TGridColumn& column : m_logic->Columns()) {
        widths.push_back(column.width);
    }
    // The grid's share of the fixed client width, less its frame and a vertical scroll bar.
    const int room =
        kClientWidth - 2 * kMargin - 2 * m_grid->frameWidth() - m_grid->verticalScrollBar()->sizeHint().width();
    controls::FitColumns(*m_grid, widths, gridcol::kName, room);
}

// Both the key captions and the share buttons' enabled states come from the logic, so this runs
// after any change that may alter them.
void TDataSentakuBox::updateCaptions() {
    const TKeyCaptions captions = m_logic->KeyCaptions();
    for (int k = 0; k < keybtn::kCount; ++k) {
        m_keys[static_cast<std::size_t>(k)]->setText(q(captions[static_cast<std::size_t>(k)]));
    }
    const TSharedButtons shared = m_logic->SharedButtonState();
    m_takeButton->setEnabled(shared.take);
    m_storeButton->setEnabled(shared.store);
    m_cloudButton->setEnabled(m_logic->CloudButtonEnabled());
}

// Copies the grid's current row into the logic, unless the change came from drawRows.
void TDataSentakuBox::currentRowChanged() {
    if (m_drawing) {
        return;
    }
    m_logic->SetCurrentRow(m_grid->currentRow());
    updateCaptions();
}

void TDataSentakuBox::showEvent(QShowEvent* event) {
    TBSDI::showEvent(event);
    if (!m_logic) {
        return;
    }
    // On showing, the grid moves to the row of the data in use. For example, row 20 puts row 14 at
    // the top, and row 3 puts row 0 there.
    const int row = m_logic->RowOfDataPath();
    if (row >= 0) {
        m_logic->SetCurrentRow(row);
        m_grid->setCurrentCell(row, gridcol::kName);
        // Up to six rows stay visible above the row.
        const int top = std::max(0, row - kRowsAbove);
        m_grid->scrollToItem(m_grid->item(top, gridcol::kName), QAbstractItemView::PositionAtTop);
    }
    // Focus goes to the grid so its event filter receives the typed keys.
    m_grid->setFocus();
    setScreenCursor(Qt::ArrowCursor);
    updateCaptions();
}

bool TDataSentakuBox::eventFilter(QObject* watched, QEvent* event) {
    // The hint handling does not consume the event; it falls through to the checks below and then
    // to the base class.
    if (event->type() == QEvent::FocusIn || event->type() == QEvent::Enter) {
        if (auto* widget = qobject_cast<QWidget*>(watched); widget != nullptr && isAncestorOf(widget)) {
            const QVariant hint = widget->property("longHint");
            if (hint.isValid()) {
                m_hint->setText(hint.toString());
            }
        }
    }
    if (watched == m_grid && event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        // Enter is always consumed on the grid, so the grid never moves on it, and it selects only
        // when there is a current row.
        if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
            if (m_grid->rowCount() > 0 && m_grid->currentRow() >= 0) {
                select();
            }
            return true;
        }
        // Keys that map to a nonzero code and have no Ctrl or Alt feed the incremental search;
        // Shift is allowed. Keys that map to 0, such as the arrows, reach the grid.
        const int vk = virtualKeyOf(key->key(), key->text(), (key->modifiers() & Qt::KeypadModifier) != 0);
        if (vk != 0 && (key->modifiers() & (Qt::ControlModifier | Qt::AltModifier)) == 0) {
            // Called directly rather than through a signal, so any error is reported and the key
            // is still consumed.
            guarded([this, vk] { searchKey(vk); })();
            return true;
        }
    }
    return TBSDI::eventFilter(watched, event);
}

// Escape, Return and Enter are swallowed on press, so the base class never acts on them.
void TDataSentakuBox::keyPressEvent(QKeyEvent* event) {
    // ESC and the function keys act on release; Enter belongs to the grid.
    switch (event->key()) {
    case Qt::Key_Escape:
    case Qt::Key_Return:
    case Qt::Key_Enter:
        event->accept();
        return;
    default:
        TBSDI::keyPressEvent(event);
    }
}

void TDataSentakuBox::keyReleaseEvent(QKeyEvent* event) {
    const int key = event->key();
    // Escape, F1 to F8 and F12 act on release, and auto-repeat releases are ignored, so holding a
    // key acts once. F9 to F11 go to the base class.
    if (key == Qt::Key_Escape || key == Qt::Key_F12 || (key >= Qt::Key_F1 && key <= Qt::Key_F8)) {
        if (!event->isAutoRepeat()) {
            guarded([this, key] { onKey(key); })();
        }
        event->accept();
        return;
    }
    TBSDI::keyReleaseEvent(event);
}

// Does nothing after finish or without a logic. F2 to F8 pass their number to FunctionKey; for
// example, Key_F5 gives 5. F1 opens help only when its caption is not blank.
void TDataSentakuBox::onKey(int key) {
    if (!m_logic || m_closing) {
        return;
    }
    if (key == Qt::Key_Escape) {
        cancel();
    } else if (key == Qt::Key_F12) {
        select();
    } else if (key == Qt::Key_F1) {
        if (!IsBlankKeyCaption(m_logic->KeyCaptions()[keybtn::kF1])) {
            showHelp();
        }
    } else if (key >= Qt::Key_F2 && key <= Qt::Key_F8) {
        m_logic->FunctionKey(key - Qt::Key_F1 + 1);
        redraw();
    }
}

// On Close the method returns right after finish without a redraw, because the box may already be
// scheduled for deletion. An error is reported and the rows are redrawn.
void TDataSentakuBox::select() {
    if (!m_logic || m_closing) {
        return;
    }
    try {
        if (m_logic->Select() == TScreenAction::Close) {
            finish(m_logic->Result());
            return;
        }
    } catch (const std::exception& e) {
        db::ShowErrorDetail("TDataSentakuBox.Select", e.what());
    }
    redraw();
}

// Has no try block, so errors go to its caller; both of onKey's callers run it inside guarded.
void TDataSentakuBox::cancel() {
    if (m_logic->Cancel() == TScreenAction::Close) {
        finish(m_logic->Result());
    } else {
        redraw();
    }
}

void TDataSentakuBox::reject() {
    // ESC pressed on a child that passes it on; the key release does the work.
}

// With m_closing set, no logic, or no successful initialization, the base class closes normally.
// Otherwise CloseBox decides: no value keeps the box open and redraws, and a value goes to finish.
void TDataSentakuBox::closeEvent(QCloseEvent* event) {
    if (m_closing || !m_logic || !initialized()) {
        TBSDI::closeEvent(event);
        return;
    }
    const std::optional<int> result = m_logic->CloseBox();
    if (!result) {
        event->ignore();
        redraw();
        return;
    }
    // Ignored here too, because finish closes the box through done.
    event->ignore();
    finish(*result);
}

// m_closing is set first, so keys or selects arriving during Closing or done do nothing. The timer
// is stopped so searchTimeout cannot run on a closing box. An error from Closing is reported, and
// done still runs.
void TDataSentakuBox::finish(int result) {
    m_closing = true;
    m_searchTimer.stop();
    try {
        m_logic->Closing();
    } catch (const std::exception& e) {
        db::ShowErrorDetail("TDataSentakuBox.FormClose", e.what());
    }
    done(result);
    // manualFree comes from the parameters given in SetParams.
    if (!manualFree()) {
        deleteLater();
    }
}

// The progress dialog appears only on the first step call, so a refresh that never calls step
// shows none. step returns false once cancel has been pressed, and processEvents keeps the dialog
// painting and its cancel button responsive.
void TDataSentakuBox::refreshAll() {
    controls::TxAnimeProgressDialog progress;
    bool shown = false;
    const auto step = [&](int row) {
        if (!shown) {
            progress.setCaption(kRefreshCaption);
            progress.setInfoLabel(kRefreshText);
            progress.setAviFile(q(platform::joinPath(platform::programDataDir(), "progress.avi")));
            progress.setCancelBtnShow(true);
            progress.Execute(this);
            shown = true;
        }
        if (const std::optional<std::string> text = RefreshProgressText(row)) {
            progress.setInfoLabel(q(*text));
        }
        QApplication::processEvents();
        return !progress.CancelPressed();
    };
    try {
        m_logic->RefreshAll(step);
    } catch (const std::exception& e) {
        db::ShowErrorDetail("TDataSentakuBox.DataListRefresh", e.what());
    }
    // Afterwards the progress is closed, the box is shown again and the rows are redrawn, even
    // after an error.
    progress.Close();
    show();
    redraw();
}

// An error from the details is reported, and the rows are redrawn either way.
void TDataSentakuBox::showDetails() {
    try {
        m_logic->ShowDetails();
    } catch (const std::exception& e) {
        db::ShowErrorDetail("TDataSentakuBox.ShowDetails", e.what());
    }
    redraw();
}

// Letters map to 'A'..'Z', so Qt::Key_C gives 67. Main-row digits map to '0'..'9'. Keypad digits
// map to 96..105, so keypad 7 gives 103. Keypad operators map to 106..111, and any other keypad
// key gives 0.
int TDataSentakuBox::virtualKeyOf(int qtKey, const QString& text, bool keypad) {
    if (qtKey >= Qt::Key_A && qtKey <= Qt::Key_Z) {
        return 'A' + (qtKey - Qt::Key_A);
    }
    if (qtKey >= Qt::Key_0 && qtKey <= Qt::Key_9) {
        return keypad ? 96 + (qtKey - Qt::Key_0) : '0' + (qtKey - Qt::Key_0);
    }
    if (keypad) {
        switch (qtKey) {
        case Qt::Key_Asterisk:
            return 106;
        case Qt::Key_Plus:
            return 107;
        case Qt::Key_Comma:
            return 108;
        case Qt::Key_Minus:
            return 109;
        case Qt::Key_Period:
            return 110;
        case Qt::Key_Slash:
            return 111;
        default:
            return 0;
        }
    }
    // The punctuation keys of a Japanese keyboard by the character they type.
    if (text.size() != 1) {
        return 0;
    }
    switch (text.at(0).unicode()) {
    case ':':
    case '*':
        return 186;
    case ';':
    case '+':
        return 187;
    case ',':
    case '<':
        return 188;
    case '-':
    case '=':
        return 189;
    case '.':
    case '>':
        return 190;
    case '/':
    case '?':
        return 191;
    case '@':
    case '`':
        return 192;
    case '[':
    case '{':
        return 219;
    case 0x00A5: // the yen key
    case '|':
        return 220;
    case ']':
    case '}':
        return 221;
    case '^':
    case '~':
        return 222;
    case '\\':
    case '_':
        return 226;
    default:
        return 0;
    }
}

// An interval of 0 means the logic did not take the key, and the box is left as it is. Otherwise
// the box sits 12 px above the grid's top, shifted right by a tenth of the grid's width plus 4.
// For example, a grid at (4,44) that is 984 wide puts the box at (106,32).
void TDataSentakuBox::searchKey(int virtualKey) {
    const int interval = m_logic->SearchKey(virtualKey);
    if (interval == 0) {
        return;
    }
    const QPoint gridTop = m_grid->mapTo(this, QPoint(0, 0));
    m_searchBox->move(gridTop.x() + m_grid->width() / 10 + 4, gridTop.y() - 12);
    m_searchBox->setText(q(m_logic->SearchText()));
    m_searchBox->show();
    m_searchBox->raise();
    m_searchTimer.start(interval);
}

// Ends the search in the logic, hides the box and moves the grid to the logic's current row. Only
// captions are updated; the rows are not rebuilt.
void TDataSentakuBox::searchTimeout() {
    m_logic->SearchTimerFired();
    m_searchBox->clear();
    m_searchBox->hide();
    if (m_logic->CurrentRow() >= 0) {
        m_grid->setCurrentCell(m_logic->CurrentRow(), gridcol::kName);
    }
    updateCaptions();
}

// Opens the help file under the configured help folder with the system's handler for local files.
void TDataSentakuBox::showHelp() {
    const std::string page = platform::joinPath(config::SystemDef.HelpDir, kHelpFile);
    QDesktopServices::openUrl(QUrl::fromLocalFile(q(page)));
}

// Both search buttons stay off while the logic switches places, and captions are updated first.
// Afterwards they come back unless the processing type is linked-select, with search-off following
// whether conditions are in use.
void TDataSentakuBox::placeActivated(int index) {
    m_logic->BeginPlaceChange();
    m_searchButton->setEnabled(false);
    m_searchOffButton->setEnabled(false);
    updateCaptions();
    m_logic->EndPlaceChange(m_placeCombo->itemData(index).toInt());
    if (m_logic->SyoriType() != kSyoriTypeLinkedSelect) {
        m_searchButton->setEnabled(true);
        m_searchOffButton->setEnabled(m_logic->ConditionsInUse());
    }
    redraw();
}

// The combo is rebuilt after the settings, because the places or their names may have changed
// there.
void TDataSentakuBox::placeSettings() {
    m_logic->PlaceSettings();
    fillPlaces();
    redraw();
}

} // namespace zeruba::selection
