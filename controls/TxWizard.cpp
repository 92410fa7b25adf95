#include "controls/TxWizard.h"

#include "platform/Interaction.h"

#include <QAbstractButton>
#include <QLabel>
#include <QStackedLayout>

#include <exception>

namespace zeruba::controls {

TxWizard::TxWizard(QWidget* parent) : QWidget(parent) {
    m_stack = new QStackedLayout(this);
    m_stack->setContentsMargins(0, 0, 0, 0);
    connect(m_stack, &QStackedLayout::currentChanged, this, [this] {
        if (OnPageChanged) {
            guarded([this] { OnPageChanged(this); });
        }
    });
}

TxWizard::~TxWizard() {
    // The pages are deleted after this body, with the widget; neither the wizard's
    // members nor the owner, which may be going away too, may hear of those changes.
    disconnect(m_stack, nullptr, this, nullptr);
}

QWidget* TxWizard::addPage(const QString& name, QWidget* page) {
    if (!page) {
        page = new QWidget;
    }
    page->setObjectName(name);
    m_stack->addWidget(page);
    return page;
}

bool TxWizard::removePage(const QString& name) {
    QWidget* w = page(name);
    if (!w) {
        return false;
    }
    m_stack->removeWidget(w);
    delete w;
    // A wizard left with one page is confirmed by the Next button from the start.
    if (pageCount() == 1 && m_nextButton) {
        m_nextButton->setText(m_nextButtonFinCap);
    }
    return true;
}

QWidget* TxWizard::page(const QString& name) const {
    for (int i = 0; i < m_stack->count(); ++i) {
        if (m_stack->widget(i)->objectName() == name) {
            return m_stack->widget(i);
        }
    }
    return nullptr;
}

int TxWizard::pageCount() const {
    return m_stack->count();
}

QStringList TxWizard::pageNames() const {
    QStringList names;
    for (int i = 0; i < m_stack->count(); ++i) {
        names << m_stack->widget(i)->objectName();
    }
    return names;
}

int TxWizard::pageIndex() const {
    return m_stack->currentIndex();
}

QString TxWizard::activePageName() const {
    return activePage() ? activePage()->objectName() : QString();
}

QWidget* TxWizard::activePage() const {
    return m_stack->currentWidget();
}

bool TxWizard::setActivePage(const QString& name) {
    QWidget* w = page(name);
    if (!w) {
        return false;
    }
    m_stack->setCurrentWidget(w);
    return true;
}

void TxWizard::setNextButton(QAbstractButton* button) {
    disconnect(m_nextConnection);
    m_nextButton = button;
    if (!button) {
        return;
    }
    m_nextConnection = connect(button, &QAbstractButton::clicked, this, &TxWizard::nextClick);
    button->setText(pageCount() == 1 ? m_nextButtonFinCap : m_nextButtonCap);
}

void TxWizard::setBackButton(QAbstractButton* button) {
    disconnect(m_backConnection);
    m_backButton = button;
    if (!button) {
        return;
    }
    m_backConnection = connect(button, &QAbstractButton::clicked, this, &TxWizard::backClick);
    button->hide();
    button->setText(m_backButtonCap);
}

void TxWizard::showLabelsFor(int index) {
    if (m_lblHeader && index >= 0 && index < m_headerCaption.size()) {
        m_lblHeader->setText(m_headerCaption[index]);
    }
    if (m_lblInfo && index >= 0 && index < m_infoCaption.size()) {
        m_lblInfo->setText(m_infoCaption[index]);
    }
}

void TxWizard::guarded(const std::function<void()>& step) {
    try {
        step();
    } catch (const std::exception& e) {
        platform::showError(e.what());
    }
}

void TxWizard::nextClick() {
    guarded([this] {
        QObject* sender = m_nextButton ? static_cast<QObject*>(m_nextButton) : this;
        // The count and the last-page test are taken before the owner is asked.
        const int count = pageCount();
        const bool wasLast = pageIndex() == count - 1;
        // The owner may refuse the step, and may remove pages.
        bool allowChange = true;
        if (OnNextClicking) {
            OnNextClicking(sender, false, allowChange);
        }
        if (!allowChange) {
            return;
        }
        // The last page finishes; any other page moves on and shows the Back button.
        bool finalState = false;
        if (count == 1 || wasLast) {
            finalState = true;
        } else {
            const int next = pageIndex() + 1;
            if (next < pageCount()) {
                m_stack->setCurrentIndex(next);
                showLabelsFor(next);
            }
            if (m_backButton) {
                m_backButton->setVisible(true);
            }
        }
        // The finish caption, counted after the owner's event (it may have removed pages).
        if (m_nextButton && pageCount() > 0 && pageIndex() == pageCount() - 1) {
            m_nextButton->setText(m_nextButtonFinCap);
        }
        // The owner hears of the step, and whether it was the finishing one.
        if (OnNextClick) {
            OnNextClick(sender, finalState);
        }
    });
}

void TxWizard::backClick() {
    guarded([this] {
        QObject* sender = m_backButton ? static_cast<QObject*>(m_backButton) : this;
        const int index = pageIndex();
        if (pageCount() <= 1 || index <= 0) {
            if (m_backButton) {
                m_backButton->hide();
            }
        } else {
            m_stack->setCurrentIndex(index - 1);
            showLabelsFor(index - 1);
            if (m_nextButton) {
                m_nextButton->setText(m_nextButtonCap);
            }
            if (pageIndex() == 0 && pageCount() > 1 && m_backButton) {
                m_backButton->hide();
            }
        }
        if (OnBackClick) {
            OnBackClick(sender);
        }
    });
}

} // namespace zeruba::controls
