#include "controls/TxAnimeProgressDialog.h"

#include "controls/QtInteraction.h"
#include "platform/Interaction.h"

#include <QApplication>
#include <QCloseEvent>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QImageReader>
#include <QKeyEvent>
#include <QLabel>
#include <QMovie>
#include <QPainter>
#include <QPushButton>
#include <QThread>
#include <QTimer>
#include <QWindow>

#include <cmath>
#include <memory>
#include <numbers>

namespace zeruba::controls {

namespace {

constexpr int kClientWidth = 380;
constexpr int kClientHeight = 100;
constexpr int kLabelWidth = 300;
constexpr int kDrawnFrames = 8;
constexpr int kDrawnFrameMs = 100;

// Lets pending events run for a while; the window gets mapped and painted meanwhile.
void runEventsFor(int ms) {
    QElapsedTimer timer;
    timer.start();
    QApplication::processEvents();
    while (timer.elapsed() < ms) {
        QApplication::processEvents();
        QThread::msleep(1);
    }
}

} // namespace

// The animation control: plays an animation file through QMovie, or draws the
// system animation (a ring of dots going round), centred in its box.
class AnimationView : public QWidget {
public:
    explicit AnimationView(QWidget* parent) : QWidget(parent) {
        m_timer.setInterval(kDrawnFrameMs);
        QObject::connect(&m_timer, &QTimer::timeout, this, [this] {
            m_frame = (m_frame + 1) % kDrawnFrames;
            update();
        });
    }

    bool loadFile(const QString& path) {
        auto movie = std::make_unique<QMovie>(path);
        if (!movie->isValid() || !movie->jumpToFrame(0)) {
            return false;
        }
        QObject::connect(movie.get(), &QMovie::frameChanged, this, [this] { update(); });
        m_movie = std::move(movie);
        return true;
    }
    void loadDrawn() { m_drawn = true; }
    bool hasAnimation() const { return m_movie || m_drawn; }
    bool running() const { return m_movie ? m_movie->state() == QMovie::Running : m_timer.isActive(); }
    void start() {
        if (m_movie) {
            m_movie->start();
        } else if (m_drawn) {
            m_timer.start();
        }
    }
    void stop() {
        if (m_movie) {
            m_movie->setPaused(true);
        }
        m_timer.stop();
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        if (m_movie) {
            const QPixmap frame = m_movie->currentPixmap();
            const QSize size = frame.deviceIndependentSize().toSize();
            p.drawPixmap((width() - size.width()) / 2, (height() - size.height()) / 2, frame);
        } else if (m_drawn) {
            p.setRenderHint(QPainter::Antialiasing);
            const QPointF centre(width() / 2.0, height() / 2.0);
            const double radius = std::min(width(), height()) / 2.0 - 4;
            for (int i = 0; i < kDrawnFrames; ++i) {
                const double angle = 2 * std::numbers::pi * i / kDrawnFrames;
                const int age = (m_frame - i + kDrawnFrames) % kDrawnFrames;
                QColor c = palette().color(QPalette::Highlight);
                c.setAlphaF(1.0 - age / static_cast<double>(kDrawnFrames));
                p.setBrush(c);
                p.setPen(Qt::NoPen);
                p.drawEllipse(centre + QPointF(radius * std::cos(angle), radius * std::sin(angle)), 3, 3);
            }
        }
    }

private:
    std::unique_ptr<QMovie> m_movie;
    bool m_drawn = false;
    QTimer m_timer;
    int m_frame = 0;
};

TxProgressForm::TxProgressForm(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint) {
    setObjectName("TxProgressForm");
    setFixedSize(kClientWidth, kClientHeight);
    m_animation = new AnimationView(this);
    m_animation->setObjectName("Animate1");
    m_label = new QLabel(this);
    m_label->setObjectName("InfoLabel");
    m_label->setTextFormat(Qt::PlainText);
}

bool TxProgressForm::hasAnimation() const {
    return m_animation->hasAnimation();
}

bool TxProgressForm::animationRunning() const {
    return m_animation->running();
}

void TxProgressForm::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    if (onFirstShown && !m_firstShowPosted) {
        m_firstShowPosted = true;
        QMetaObject::invokeMethod(
            this,
            [this] {
                if (onFirstShown) {
                    onFirstShown();
                }
            },
            Qt::QueuedConnection);
    }
}

void TxProgressForm::closeEvent(QCloseEvent* event) {
    // The window system's close (Alt+F4) would cut a running step short.
    if (event->spontaneous() && !m_closing) {
        event->ignore();
        return;
    }
    QDialog::closeEvent(event);
}

void TxProgressForm::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Escape) {
        if (m_cancel && m_cancel->isVisible()) {
            m_cancel->click();
        }
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

TxAnimeProgressDialog::TxAnimeProgressDialog(QObject* owner) : QObject(owner) {}

TxAnimeProgressDialog::~TxAnimeProgressDialog() {
    if (m_parentHandle) {
        m_parentHandle->setEnabled(true);
    }
    delete m_form.data();
}

void TxAnimeProgressDialog::setCaption(const QString& caption) {
    m_caption = caption;
    if (m_form) {
        m_form->setWindowTitle(caption);
    }
}

void TxAnimeProgressDialog::setInfoLabel(const QString& text) {
    m_infoLabel = text;
    if (m_form) {
        m_form->m_label->setText(text);
        m_form->repaint();
        QThread::msleep(1);
    }
}

namespace {

// The ".gif" file of the same name beside path ("x.avi" -> "x.gif").
QString gifCompanion(const QString& path) {
    const QFileInfo info(path);
    return info.path() + "/" + info.completeBaseName() + ".gif";
}

} // namespace

QString TxAnimeProgressDialog::playableAnimationFile(const QString& path) {
    // Readable means its first frame decodes, not just that its header looks right.
    auto readable = [](const QString& file) { return QFileInfo::exists(file) && !QImageReader(file).read().isNull(); };
    if (path.isEmpty()) {
        return {};
    }
    if (readable(path)) {
        return path;
    }
    const QFileInfo info(path);
    if (info.suffix().compare("gif", Qt::CaseInsensitive) != 0) {
        const QString companion = gifCompanion(path);
        if (readable(companion)) {
            return companion;
        }
    }
    return {};
}

void TxAnimeProgressDialog::setAviFile(const QString& path) {
    m_aviFile =
        !path.isEmpty() && (QFileInfo::exists(path) || QFileInfo::exists(gifCompanion(path))) ? path : QString();
}

void TxAnimeProgressDialog::setAnimeActive(bool on) {
    m_animeActive = on;
    PlayAnimation(on);
}

void TxAnimeProgressDialog::PlayAnimation(bool on) {
    if (!m_form || (m_commonAvi == TCommonAVI::aviNone && m_aviFile.isEmpty())) {
        return;
    }
    if (on) {
        m_form->m_animation->start();
    } else {
        m_form->m_animation->stop();
    }
    m_form->repaint();
}

void TxAnimeProgressDialog::buildForm() {
    auto* form = new TxProgressForm;
    m_form = form;
    // The form is no child of the parent: disabling the parent must leave it usable.
    // It is kept above the parent as its transient window instead.
    if (m_parentHandle) {
        form->setFont(m_parentHandle->font());
        form->winId();
        if (QWindow* parentWindow = m_parentHandle->window()->windowHandle()) {
            form->windowHandle()->setTransientParent(parentWindow);
        }
    }
    form->setWindowTitle(m_caption);
    connect(form, &QDialog::finished, this, [this] {
        if (OnClose) {
            try {
                OnClose();
            } catch (const std::exception& e) {
                platform::showError(e.what());
            }
        }
    });

    // Animation and text.
    form->m_animation->setGeometry(20, 16, 32, 32);
    const QString file = playableAnimationFile(m_aviFile);
    if (!file.isEmpty()) {
        form->m_animation->loadFile(file);
    } else if (m_aviFile.isEmpty() && m_commonAvi != TCommonAVI::aviNone) {
        form->m_animation->loadDrawn();
    }
    const int lineHeight = QFontMetrics(form->font()).height();
    form->m_label->resize(kLabelWidth, lineHeight);
    form->m_label->setText(m_infoLabel);
    m_cancelPressed = false;
    connect(form, &TxProgressForm::cancelRequested, this, [this] { m_cancelPressed = true; });

    // The cancel button, only when asked for.
    if (m_cancelBtnShow) {
        form->m_cancel = new QPushButton("キャンセル", form);
        form->m_cancel->setObjectName("btnCancel");
        form->m_cancel->setGeometry(152, 67, 76, 23);
        connect(form->m_cancel, &QPushButton::clicked, form, &TxProgressForm::requestCancel);
    }

    // The text beside or below the animation; without a button it moves to the middle.
    const bool right = m_labelPosition == TxLabelPosition::xlpRight;
    QPoint labelAt = right ? QPoint(60, 24) : QPoint(20, 52);
    if (!m_cancelBtnShow) {
        const int middle = (kClientHeight + 1) / 2;
        labelAt.setY(right ? middle - 8 : middle + 20);
    }
    form->m_label->move(labelAt);
}

void TxAnimeProgressDialog::ExecuteStep(const QString& caption, const QString& info, const QString& aviFile,
                                        QWidget* parentForm) {
    setCaption(caption);
    setInfoLabel(info);
    setAviFile(aviFile);
    setCancelBtnShow(false);
    OnShow = nullptr;
    Execute(parentForm);
}

void TxAnimeProgressDialog::Execute(QWidget* parentForm) {
    // The window the dialog covers and disables.
    if (parentForm) {
        m_parentHandle = parentForm->window();
    }
    // The form is built once per Execute-Close cycle.
    if (!m_form) {
        buildForm();
    }
    TxProgressForm* form = m_form;
    // Shown and animating from here on.
    m_shown = true;
    setAnimeActive(true);

    // With a work function the dialog is modal: the work runs once it is on the screen.
    if (OnShow) {
        m_modal = true;
        m_showError = nullptr;
        form->onFirstShown = [this] {
            try {
                OnShow();
            } catch (...) {
                // Held and raised again from Execute once the window has closed.
                m_showError = std::current_exception();
            }
            if (m_form) {
                m_form->m_closing = true;
                m_form->done(QDialog::Accepted);
            }
        };
        centreOnScreen(form);
        form->exec();
        m_modal = false;
        Close();
        if (m_showError) {
            std::exception_ptr error = m_showError;
            m_showError = nullptr;
            std::rethrow_exception(error);
        }
        return;
    }
    // Over the parent window when it has a place on the screen; else on top of
    // everything, in the middle of the screen.
    const QRect over = m_parentHandle ? m_parentHandle->frameGeometry() : QRect();
    if (over.isEmpty()) {
        form->setWindowFlag(Qt::WindowStaysOnTopHint, true);
        centreOnScreen(form);
    } else {
        QRect frame = form->frameGeometry();
        frame.moveCenter(over.center());
        form->move(frame.topLeft());
    }
    if (m_parentHandle) {
        m_parentHandle->setEnabled(false);
    }
    form->show();
    // Let the dialog paint before the caller's work blocks the event loop.
    runEventsFor(50);
}

void TxAnimeProgressDialog::Close() {
    // Inside the modal form's work: end the modal run; Execute finishes the close.
    if (m_modal && m_form) {
        m_form->m_closing = true;
        m_form->done(QDialog::Accepted);
        return;
    }
    if (m_parentHandle) {
        m_parentHandle->setEnabled(true);
    }
    m_shown = false;
    if (TxProgressForm* form = m_form) {
        m_form = nullptr;
        form->m_closing = true;
        form->hide();
        // The close may come from one of the form's own event handlers.
        form->deleteLater();
    }
}

} // namespace zeruba::controls
