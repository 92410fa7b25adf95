#pragma once

// The data details dialog ("データの詳細情報") of the data selection screen: what the data
// list and the data's information record say about one data set, with the three
// settings the user may change (the list name, whether the data may be updated,
// whether journal entry is prohibited) and the recovery of a state left behind by a
// program that ended abnormally.

#include "db/TDataInfomation.h"
#include "selection/DataList.h"
#include "selection/DataSentakuLogic.h"

#include <QDialog>

#include <optional>

class QCheckBox;
class QLineEdit;

namespace zeruba::selection {

class TDataSyosaiInfoBox : public QDialog {
    Q_OBJECT
public:
    TDataSyosaiInfoBox(const TDataListRec& row, const db::TDataInfomationRec& info, QWidget* parent = nullptr);

    TDataSyosaiResult result() const;

    // Shows the dialog modally; the settings on OK, nullopt when cancelled.
    static std::optional<TDataSyosaiResult> ask(const TDataListRec& row, const db::TDataInfomationRec& info,
                                                QWidget* parent);

private:
    QLineEdit* m_name = nullptr;
    QCheckBox* m_updateLock = nullptr;
    QCheckBox* m_readOnly = nullptr;
    QCheckBox* m_clearState = nullptr;
};

} // namespace zeruba::selection
