#pragma once

// The wizard control: an ordered list of named pages of which one is shown, driving a
// Next and a Back button. Before every forward step it asks its owner
// (OnNextClicking), which may refuse the step or remove pages; after a step it tells
// the owner (OnNextClick, OnBackClick). On the last page the Next button reads
// NextButtonFinCap and a forward step reports the final state instead of moving.

#include <QAbstractButton>
#include <QLabel>
#include <QPointer>
#include <QStringList>
#include <QWidget>

#include <functional>

class QStackedLayout;

namespace zeruba::controls {

class TxWizard : public QWidget {
    Q_OBJECT
public:
    explicit TxWizard(QWidget* parent = nullptr);
    ~TxWizard() override;

    // Pages, identified by their names ("page1" ...). addPage creates an empty page
    // when none is given; the page's object name becomes the name.
    QWidget* addPage(const QString& name, QWidget* page = nullptr);
    // Deletes the page; later pages move up. False when there is no such page.
    bool removePage(const QString& name);
    QWidget* page(const QString& name) const;
    int pageCount() const;
    QStringList pageNames() const;
    // Index and name of the shown page (-1 and empty without pages).
    int pageIndex() const;
    QString activePageName() const;
    QWidget* activePage() const;
    // Shows the page of that name; false when there is none.
    bool setActivePage(const QString& name);

    QString NextButtonCap() const { return m_nextButtonCap; }
    void setNextButtonCap(const QString& caption) { m_nextButtonCap = caption; }
    QString NextButtonFinCap() const { return m_nextButtonFinCap; }
    void setNextButtonFinCap(const QString& caption) { m_nextButtonFinCap = caption; }
    QString BackButtonCap() const { return m_backButtonCap; }
    void setBackButtonCap(const QString& caption) { m_backButtonCap = caption; }

    // The wizard takes over the button's click and sets its caption (NextButtonFinCap
    // with exactly one page, else NextButtonCap).
    QAbstractButton* NextButton() const { return m_nextButton; }
    void setNextButton(QAbstractButton* button);
    // The wizard takes over the button's click, hides it and sets its caption.
    QAbstractButton* BackButton() const { return m_backButton; }
    void setBackButton(QAbstractButton* button);

    // Optional labels that show the page index's entry of HeaderCaption / InfoCaption.
    QLabel* LblHeader() const { return m_lblHeader; }
    void setLblHeader(QLabel* label) { m_lblHeader = label; }
    QLabel* LblInfo() const { return m_lblInfo; }
    void setLblInfo(QLabel* label) { m_lblInfo = label; }
    QStringList& HeaderCaption() { return m_headerCaption; }
    QStringList& InfoCaption() { return m_infoCaption; }

    // Asked before a forward step (FinalState is always false); may clear AllowChange.
    std::function<void(QObject* Sender, bool FinalState, bool& AllowChange)> OnNextClicking;
    // Told after a forward step, or with FinalState true that the last page was confirmed.
    std::function<void(QObject* Sender, bool FinalState)> OnNextClick;
    // Told after a backward step.
    std::function<void(QObject* Sender)> OnBackClick;
    // Told whenever the shown page changes.
    std::function<void(QObject* Sender)> OnPageChanged;

    // The forward and backward steps, as a click of the Next and Back buttons runs them.
    void nextClick();
    void backClick();

private:
    void showLabelsFor(int index);
    // Runs an owner's event; an error escaping it is shown, never lost.
    void guarded(const std::function<void()>& step);

    QStackedLayout* m_stack = nullptr;
    QString m_nextButtonCap = "次へ(&N) >";
    QString m_nextButtonFinCap = "完了(&F)";
    QString m_backButtonCap = "< 戻る(&B)";
    QPointer<QAbstractButton> m_nextButton;
    QPointer<QAbstractButton> m_backButton;
    QMetaObject::Connection m_nextConnection;
    QMetaObject::Connection m_backConnection;
    QPointer<QLabel> m_lblHeader;
    QPointer<QLabel> m_lblInfo;
    QStringList m_headerCaption;
    QStringList m_infoCaption;
};

} // namespace zeruba::controls
