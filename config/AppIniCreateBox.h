#pragma once

// The dialog "データサーバーの設定": the database server of client/server use is
// entered here. The settings file routines it uses live in ServerSettings.h so that
// start-up and the batch tool reach them without a screen.

#include <QDialog>

class QComboBox;
class QLineEdit;
class QPushButton;

namespace zeruba::config {

class TAppIniCreateBox : public QDialog {
    Q_OBJECT
public:
    explicit TAppIniCreateBox(QWidget* parent = nullptr);

    bool initialized() const { return m_initialized; }

    // The drive items of the data location ("C:" to "Z:").
    static QStringList driveItems();

    QLineEdit* txtHostName = nullptr;
    QPushButton* btnCompShow = nullptr;
    QComboBox* cmbDrive = nullptr;
    QLineEdit* txtDataPath = nullptr;
    QLineEdit* txtUserName = nullptr;
    QLineEdit* txtPassWord = nullptr;
    QPushButton* btnOK = nullptr;
    QPushButton* btnCancel = nullptr;

public slots:
    void OKBtnClick();
    void btnCompShowClick();

protected:
    void showEvent(QShowEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    bool m_initialized = false;
};

} // namespace zeruba::config
