/*
 * Shows the data sets and areas of a shared folder in a six-column grid and turns the user's pick
 * into a TServerSelection. All list work goes through TServerSentakuLogic: the folder edit and the
 * refresh and add-area buttons change the logic's state, then drawGrid rebuilds every row from
 * Rows(). Choosing a row (Enter, double click, the F12 button or key) asks the logic to Select it.
 * Only a non-empty answer is stored and accepts the dialog, and Execute copies that stored
 * selection out after exec().
 */
#include "selection/TServerSentakuBox.h"

#include "config/SystemDef.h"
#include "controls/ScreenTexts.h"
#include "selection/ServerSentaku.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

namespace zeruba::selection {

namespace {

QString q(const std::string& text) {
    return QString::fromStdString(text);
}

// autoDefault is off so that Enter is not taken by a dialog default button; it reaches the folder
// edit's returnPressed and the grid's activated signal instead.
QPushButton* button(const char* caption, const char* name, QWidget* parent) {
    auto* b = new QPushButton(QString::fromUtf8(caption), parent);
    b->setObjectName(QString::fromUtf8(name));
    b->setAutoDefault(false);
    return b;
}

} // namespace

TServerSentakuBox::TServerSentakuBox(db::TDM& dm, QWidget* parent)
    : QDialog(parent), m_logic(std::make_unique<TServerSentakuLogic>(dm)) {
    setObjectName("TServerSentakuBox");
    m_logic->SetPeriodStyle({config::SystemDef.UseEraDates, db::GengoArray});
    setWindowTitle(QString::fromUtf8("共有データの選択"));
    resize(760, 420);

    auto* folderLabel = new QLabel(QString::fromUtf8("共有フォルダ:"), this);
    m_folder = new QLineEdit(this);
    m_folder->setObjectName("edtServerFolder");
    // Only Enter applies a typed folder; editing the text alone does not list it again.
    connect(m_folder, &QLineEdit::returnPressed, this, [this] { SetServerFolder(m_folder->text().toStdString()); });
    auto* refresh = button("更新", "btnKousin", this);
    connect(refresh, &QPushButton::clicked, this, [this] {
        m_logic->Refresh();
        drawGrid();
    });
    auto* addArea = button("領域追加", "btnAddArea", this);
    connect(addArea, &QPushButton::clicked, this, [this] {
        m_logic->AddArea();
        drawGrid();
    });
    auto* top = new QHBoxLayout;
    top->addWidget(folderLabel);
    top->addWidget(m_folder, 1);
    top->addWidget(refresh);
    top->addWidget(addArea);

    m_grid = new QTableWidget(0, 6, this);
    m_grid->setObjectName("grdList");
    m_grid->setHorizontalHeaderLabels({QString::fromUtf8("No"), QString::fromUtf8("データ名"),
                                       QString::fromUtf8("会計年度"), QString::fromUtf8("会計期間"),
                                       QString::fromUtf8("データフォルダ"), QString::fromUtf8("バージョン")});
    m_grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_grid->setSelectionMode(QAbstractItemView::SingleSelection);
    m_grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_grid->verticalHeader()->hide();
    m_grid->horizontalHeader()->setStretchLastSection(true);
    // Enter and a double click on a row.
    connect(m_grid, &QAbstractItemView::activated, this, [this] { selectCurrent(); });

    auto* cancel = button("ESC:ｷｬﾝｾﾙ", "btnCancel", this);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    auto* select = button("F12:選択", "btnSelect", this);
    connect(select, &QPushButton::clicked, this, [this] { selectCurrent(); });
    auto* bottom = new QHBoxLayout;
    bottom->addWidget(cancel);
    bottom->addStretch(1);
    bottom->addWidget(select);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(m_grid, 1);
    layout->addLayout(bottom);
}

TServerSentakuBox::~TServerSentakuBox() = default;

void TServerSentakuBox::SetServerFolder(const std::string& folder) {
    m_folder->setText(q(folder));
    m_logic->SetServerFolder(folder);
    drawGrid();
}

void TServerSentakuBox::drawGrid() {
    const auto& rows = m_logic->Rows();
    // setRowCount shrinks or grows the grid to the new list, and every cell of each row then gets
    // a new item.
    m_grid->setRowCount(static_cast<int>(rows.size()));
    for (int i = 0; i < static_cast<int>(rows.size()); ++i) {
        const TDataListRec& row = rows[static_cast<std::size_t>(i)].Row;
        // A row whose ENTTEXT equals kFreeAreaName is a free area: it gets no year and shows "～"
        // in place of a period.
        const bool data = row.ENTTEXT != kFreeAreaName;
        // Child rows leave the number empty, and the other rows show their 1-based position among
        // all rows. For a parent, a child and a parent, the numbers are 1, blank and 3.
        const QStringList cells{rows[static_cast<std::size_t>(i)].Child ? QString() : QString::number(i + 1),
                                q(row.DispName),
                                data && row.NENDO > 0 ? QString::fromUtf8("%1 期").arg(row.NENDO) : QString(),
                                data ? q(row.PeriodText) : QString::fromUtf8("～"),
                                q(row.PASNAME),
                                q(row.VER_TEXT)};
        for (int c = 0; c < cells.size(); ++c) {
            auto* item = new QTableWidgetItem(cells[c]);
            // Any nonzero DATA_STATUS paints every cell of the row red.
            if (row.DATA_STATUS != 0) {
                item->setForeground(Qt::red);
            }
            m_grid->setItem(i, c, item);
        }
    }
    // The layout's widths, widened where a text needs more (the grid then scrolls
    // sideways): names, periods and folders are shown whole.
    controls::FitColumns(*m_grid, {40, 240, 80, 180, 200, 90}, -1, m_grid->viewport()->width());
    // On an empty list no current cell is set, so a later selectCurrent sees no row and does
    // nothing. Otherwise the name column of the first row becomes current.
    if (!rows.empty()) {
        m_grid->setCurrentCell(0, 1);
    }
}

void TServerSentakuBox::selectCurrent() {
    // Returns before the logic is asked about a row when the grid is empty or nothing is current.
    if (m_grid->rowCount() == 0 || m_grid->currentRow() < 0) {
        return;
    }
    // The logic may refuse the row with nullopt; the dialog then stays open and m_selection keeps
    // its previous value.
    if (std::optional<TServerSelection> chosen = m_logic->Select(m_grid->currentRow())) {
        m_selection = std::make_unique<TServerSelection>(std::move(*chosen));
        accept();
    }
}

void TServerSentakuBox::keyPressEvent(QKeyEvent* event) {
    // F12 and Escape are consumed here; every other key goes to QDialog's own handling.
    switch (event->key()) {
    case Qt::Key_F12:
        selectCurrent();
        return;
    case Qt::Key_Escape:
        reject();
        return;
    default:
        break;
    }
    QDialog::keyPressEvent(event);
}

// The last folder is listed before exec(), so the dialog opens with the grid already filled.
std::optional<TServerSelection> TServerSentakuBox::Execute(QWidget* owner, db::TDM& dm, const std::string& lastFolder) {
    TServerSentakuBox box(dm, owner);
    box.SetServerFolder(lastFolder);
    // accept() is reached only after m_selection was set, so the null test guards only against an
    // accept from another path.
    if (box.exec() != QDialog::Accepted || box.Selection() == nullptr) {
        return std::nullopt;
    }
    // Copies the selection into the optional before the box and its unique_ptr are destroyed on
    // return.
    return *box.Selection();
}

} // namespace zeruba::selection
