#pragma once

// The progress dialog shown while a long step runs on the user-interface thread: an
// animation, one line of text and optionally a "キャンセル" button. The component
// builds its window (TxProgressForm) on Execute and frees it on Close.
//
// Modeless form (no OnShow): Execute shows the window over the parent, disables the
// parent and returns; the caller does its work and calls Close, which enables the
// parent again. Modal form (OnShow set): Execute shows the window modally, runs OnShow
// as its work, closes it and raises again what OnShow raised.
//
// Animations: an animation file is an animated GIF (or any other format Qt reads). An
// AVI file has no decoder here, so for "x.avi" the file "x.gif" beside it is played
// when "x.avi" itself cannot be read; the program ships "progress.gif" for the
// "progress.avi" its steps name. A missing or unreadable file shows the dialog without
// animation. The system animations (CommonAVI) are drawn at run time.

#include <QDialog>
#include <QObject>
#include <QPointer>
#include <QString>

#include <exception>
#include <functional>

class QLabel;
class QPushButton;

namespace zeruba::controls {

enum class TxLabelPosition { xlpRight, xlpBottom };

enum class TCommonAVI {
    aviNone,
    aviFindFolder,
    aviFindFile,
    aviFindComputer,
    aviCopyFiles,
    aviCopyFile,
    aviRecycleFile,
    aviEmptyRecycle,
    aviDeleteFile
};

class AnimationView;

// The dialog window. Closing it by the window system is refused: it goes away when
// its work is done.
class TxProgressForm : public QDialog {
    Q_OBJECT
public:
    explicit TxProgressForm(QWidget* parent = nullptr);

    QLabel* infoLabel() const { return m_label; }
    QPushButton* cancelButton() const { return m_cancel; }
    // Whether an animation (file or drawn) was loaded into the animation control.
    bool hasAnimation() const;
    bool animationRunning() const;

    // Runs once after the window was first shown (the modal form's work).
    std::function<void()> onFirstShown;

    // Asks the running work to stop, as the キャンセル button does (also when the button
    // is not shown: a termination request stops the work this way).
    void requestCancel() { emit cancelRequested(); }

signals:
    void cancelRequested();

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    friend class TxAnimeProgressDialog;
    AnimationView* m_animation = nullptr;
    QLabel* m_label = nullptr;
    QPushButton* m_cancel = nullptr;
    bool m_firstShowPosted = false;
    bool m_closing = false;
};

class TxAnimeProgressDialog : public QObject {
    Q_OBJECT
public:
    explicit TxAnimeProgressDialog(QObject* owner = nullptr);
    ~TxAnimeProgressDialog() override;

    // The dialog window while it exists, else nullptr.
    TxProgressForm* Handle() const { return m_form; }
    // The owner window, disabled while the modeless form is shown.
    QWidget* ParentHandle() const { return m_parentHandle; }
    void setParentHandle(QWidget* window) { m_parentHandle = window; }

    QString Caption() const { return m_caption; }
    void setCaption(const QString& caption);
    QString InfoLabel() const { return m_infoLabel; }
    // Applied at once, with a repaint, when the window exists.
    void setInfoLabel(const QString& text);
    TxLabelPosition LabelPosition() const { return m_labelPosition; }
    void setLabelPosition(TxLabelPosition position) { m_labelPosition = position; }
    TCommonAVI CommonAVI() const { return m_commonAvi; }
    void setCommonAVI(TCommonAVI kind) { m_commonAvi = kind; }
    QString AviFile() const { return m_aviFile; }
    // Cleared when neither the file nor its ".gif" companion exists.
    void setAviFile(const QString& path);
    bool AnimeActive() const { return m_animeActive; }
    void setAnimeActive(bool on);
    bool CancelBtnShow() const { return m_cancelBtnShow; }
    void setCancelBtnShow(bool on) { m_cancelBtnShow = on; }

    // When set, Execute runs the dialog modally with this as its work.
    std::function<void()> OnShow;
    // Relayed from the window's close.
    std::function<void()> OnClose;

    bool CancelPressed() const { return m_cancelPressed; }
    bool shown() const { return m_shown; }

    void Execute(QWidget* parentForm);
    // The modeless form of a step that cannot be cancelled: caption, text and animation
    // file set, no キャンセル button, shown over parentForm. The caller calls Close when the
    // step has ended.
    void ExecuteStep(const QString& caption, const QString& info, const QString& aviFile, QWidget* parentForm);
    // Enables the parent again, frees the window. Safe when nothing is shown.
    void Close();
    // Starts or stops the animation of the window (when it has one) and repaints.
    void PlayAnimation(bool on);

    // The file actually played for an animation file name: the file itself when Qt
    // reads it, else its ".gif" companion when that is readable; empty for none.
    static QString playableAnimationFile(const QString& path);

private:
    void buildForm();

    QPointer<QWidget> m_parentHandle;
    QPointer<TxProgressForm> m_form;
    QString m_caption;
    QString m_infoLabel;
    TxLabelPosition m_labelPosition = TxLabelPosition::xlpRight;
    TCommonAVI m_commonAvi = TCommonAVI::aviNone;
    QString m_aviFile;
    bool m_animeActive = false;
    bool m_cancelBtnShow = true;
    bool m_cancelPressed = false;
    bool m_shown = false;
    bool m_modal = false;
    std::exception_ptr m_showError;
};

} // namespace zeruba::controls
