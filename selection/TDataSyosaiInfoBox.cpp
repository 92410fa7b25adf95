/*
 * Builds the data details dialog from one data-list row and its information record, and reads the
 * user's choices back as a TDataSyosaiResult. The constructor fills a form of labels, an editable
 * list name and three check boxes. result() turns the widgets' state into the result fields. ask()
 * runs the dialog modally and calls result() only after OK, so a cancelled dialog yields nullopt
 * and none of its edits reach the caller.
 */
#include "selection/TDataSyosaiInfoBox.h"

#include "config/SystemDef.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace zeruba::selection {

namespace {

// QString::fromStdString reads the bytes as UTF-8, so every record text shown here must be UTF-8.
QString q(const std::string& text) {
    return QString::fromStdString(text);
}

// The list name holds at most 20 characters (DATALIST.ENTTEXT).
constexpr int kListNameChars = 20;

} // namespace

TDataSyosaiInfoBox::TDataSyosaiInfoBox(const TDataListRec& row, const db::TDataInfomationRec& info, QWidget* parent)
    : QDialog(parent) {
    setObjectName("DataSyosaiInfoBox");
    setWindowTitle("データの詳細情報");
    auto* layout = new QVBoxLayout(this);
    auto* form = new QFormLayout();
    m_name = new QLineEdit(q(row.ENTTEXT), this);
    m_name->setObjectName("edtDataListName");
    // setMaxLength counts QString characters (UTF-16 units), not bytes, so 20 kana fit just as 20
    // ASCII letters do.
    m_name->setMaxLength(kListNameChars);
    form->addRow("データ名:", m_name);
    form->addRow("会社名:", new QLabel(q(row.SHOUGOU), this));
    form->addRow("コード:", new QLabel(q(row.DATACODE), this));
    form->addRow("会計期間:", new QLabel(q(row.PeriodText), this));
    form->addRow("バージョン:", new QLabel(q(row.VER_TEXT), this));
    form->addRow("データフォルダ:", new QLabel(q(row.WorkFolder), this));
    form->addRow("データの状態:", new QLabel(q(GetDataStatusName(info.STATUS)), this));
    layout->addLayout(form);
    m_updateLock = new QCheckBox("データの更新: 禁止する", this);
    m_updateLock->setObjectName("chkUpdateLock");
    // Only the stored value 1 ticks the box; any other value shows it cleared, and result() then
    // writes it back as 0.
    m_updateLock->setChecked(row.UPDATE_LOCK == 1);
    m_readOnly = new QCheckBox("仕訳入力: 禁止する", this);
    m_readOnly->setObjectName("chkReadOnly");
    m_readOnly->setChecked(row.READ_ONLY == 1);
    m_clearState = new QCheckBox("データの状態を回復する", this);
    m_clearState->setObjectName("chkClearState");
    // Only a state other than free (or a data lock) has anything to recover.
    m_clearState->setEnabled(info.STATUS != db::kDataStatusFree || row.DATALOCK != 0);
    layout->addWidget(m_updateLock);
    layout->addWidget(m_readOnly);
    layout->addWidget(m_clearState);
    auto* buttons = new QDialogButtonBox(this);
    buttons->addButton("OK(&O)", QDialogButtonBox::AcceptRole)->setObjectName("btnOk");
    buttons->addButton("ｷｬﾝｾﾙ(&C)", QDialogButtonBox::RejectRole)->setObjectName("btnCancel");
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);
}

TDataSyosaiResult TDataSyosaiInfoBox::result() const {
    TDataSyosaiResult r;
    // Leading and trailing blanks are dropped, so a name of blanks alone comes back empty.
    r.listName = m_name->text().trimmed().toStdString();
    r.updateLock = m_updateLock->isChecked() ? 1 : 0;
    r.readOnly = m_readOnly->isChecked() ? 1 : 0;
    // Checking the enabled state keeps clearState false whenever the constructor disabled the box.
    r.clearState = m_clearState->isEnabled() && m_clearState->isChecked();
    return r;
}

std::optional<TDataSyosaiResult> TDataSyosaiInfoBox::ask(const TDataListRec& row, const db::TDataInfomationRec& info,
                                                         QWidget* parent) {
    // The dialog lives on the stack until ask returns, so its widgets still exist when result()
    // reads them after exec().
    TDataSyosaiInfoBox box(row, info, parent);
    if (box.exec() != QDialog::Accepted) {
        return std::nullopt;
    }
    return box.result();
}

} // namespace zeruba::selection
