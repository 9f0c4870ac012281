// SPDX-License-Identifier: GPL-3.0-or-later
#include "overview/clstt.h"

#include "platform/textfile.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEnterEvent>
#include <QGuiApplication>
#include <QList>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>
#include <QSet>
#include <QTextLayout>
#include <QTimer>
#include <QToolTip>
#include <QWidget>
#include <QWindow>

#include <algorithm>
#include <array>
#include <climits>

namespace {

// Frame line and the padding inside it, in pixels, around the margins.
constexpr int FrameWidth = 1;
constexpr int Padding = 2;
// The tip stands this far below the pointer's hot spot, clear of the pointer's picture.
constexpr int PointerHeight = 20;

int defaultDelay(int code)
{
    // With a double-click time of 500 ms this gives 100 ms for Reshow, 5000 ms for AutoPop and 500
    // ms otherwise.
    const int t = QApplication::doubleClickInterval();
    switch (code) {
    case clstt::Reshow:
        return t / 5;
    case clstt::AutoPop:
        return 10 * t;
    default:
        return t;
    }
}

// The lines of a tip: one line with its breaks turned into blanks, or one line per break,
// each wrapped at word boundaries to `maxWidth` pixels when that is 1 or more.
QStringList tipLines(const QString &text, bool multiLine, int maxWidth, const QFont &font)
{
    QString normalised = text;
    // CR LF pairs go first, or each would count as two breaks.
    normalised.replace("\r\n", "\n").replace('\r', '\n');
    if (!multiLine)
        return {normalised.replace('\n', ' ')};
    const QStringList paragraphs = normalised.split('\n');
    if (maxWidth < 1)
        return paragraphs;
    QStringList lines;
    for (const QString &paragraph : paragraphs) {
        QTextLayout layout(paragraph, font);
        QTextOption option;
        option.setWrapMode(QTextOption::WordWrap);
        layout.setTextOption(option);
        layout.beginLayout();
        for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
            // The width decides where the line ends, so it must be set before the next
            // createLine(). A single word wider than maxWidth is not split, and the tip then grows
            // beyond the limit.
            line.setLineWidth(maxWidth);
            lines.append(paragraph.mid(line.textStart(), line.textLength()).trimmed());
        }
        layout.endLayout();
        if (paragraph.isEmpty())
            lines.append(QString());
    }
    return lines;
}

} // namespace

// The tooltip window: its tools, its look and the timing of its tips.
class TipWindow : public QWidget
{
public:
    explicit TipWindow(QWidget *owner)
        : QWidget(owner, Qt::ToolTip | Qt::FramelessWindowHint | Qt::WindowDoesNotAcceptFocus)
    {
        setAttribute(Qt::WA_ShowWithoutActivating);
        // Near a screen edge the tip can cover the tool, and it must not take the mouse from the
        // control beneath.
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setFont(QToolTip::font());
        for (int code = clstt::Reshow; code <= clstt::Initial; ++code)
            m_delays[code] = defaultDelay(code);
        m_showTimer.setSingleShot(true);
        m_popTimer.setSingleShot(true);
        connect(&m_showTimer, &QTimer::timeout, this, &TipWindow::showTip);
        connect(&m_popTimer, &QTimer::timeout, this, &TipWindow::popTip);
    }

    // The tip that is up goes, and the tool under the mouse counts as left: what lies under a
    // resting pointer changed without a move (the controls scrolled).
    void hideTip()
    {
        if (m_hot)
            leave();
        else
            popTip();
    }

    ~TipWindow() override
    {
        // Controls can outlive this window, so each gets its event filter removed and its mouse
        // tracking restored.
        for (const Tool &tool : std::as_const(m_tools))
            release(tool);
    }

    struct Tool
    {
        QWidget *control = nullptr;
        QString text;
        bool hadMouseTracking = false;
        QMetaObject::Connection destroyed;
    };

    [[nodiscard]] int find(const QObject *control) const
    {
        // Thousands of controls come one after the other and are told their text at once: the
        // newest are searched first, and a control that has no tool is known without a search.
        if (!m_controls.contains(control))
            return -1;
        for (qsizetype i = m_tools.size() - 1; i >= 0; --i)
            if (static_cast<const QObject *>(m_tools[i].control) == control)
                return int(i);
        return -1;
    }

    void add(QWidget *control, const QString &text)
    {
        // A destroyed control takes its tool with it; it is not touched any more then.
        const QMetaObject::Connection destroyed =
            connect(control, &QObject::destroyed, this, [this](QObject *gone) {
                const int index = find(gone);
                if (index >= 0)
                    removeAt(index, false);
            });
        m_tools.append({control, textBeforeNul(text), control->hasMouseTracking(), destroyed});
        m_controls.insert(control);
        control->setMouseTracking(true);
        control->installEventFilter(this);
    }

    void removeAt(int index, bool controlAlive)
    {
        const Tool tool = m_tools.takeAt(index);
        m_controls.remove(tool.control);
        if (controlAlive)
            release(tool);
        forget(tool.control);
    }

    void setText(int index, const QString &text)
    {
        m_tools[index].text = textBeforeNul(text);
        // Only a tip that is up needs a new layout; a waiting one reads the text when showTip
        // runs.
        if (isVisible() && m_shownFor == m_tools[index].control)
            present();
    }

    [[nodiscard]] const QList<Tool> &tools() const { return m_tools; }

    QColor backColor{255, 255, 225};
    QColor foreColor{0, 0, 0};
    std::array<int, 4> margins{};

    [[nodiscard]] int delay(int code) const
    {
        // setDelay stores nothing under Automatic, so asking for it gives the Initial delay.
        return m_delays[code == clstt::Automatic ? clstt::Initial : code];
    }
    void setDelay(int code, int milliseconds)
    {
        if (code != clstt::Automatic) {
            m_delays[code] = milliseconds < 0 ? defaultDelay(code) : milliseconds;
            return;
        }
        // A value of 500 sets Reshow to 100, AutoPop to 5000 and Initial to 500. The product is
        // formed in 64 bits and capped, since ten times a large int would overflow.
        for (int c = clstt::Reshow; c <= clstt::Initial; ++c)
            m_delays[c] = milliseconds < 0     ? defaultDelay(c)
                          : c == clstt::Reshow ? milliseconds / 5
                          : c == clstt::AutoPop
                              ? int(std::min<qint64>(10LL * milliseconds, INT_MAX))
                              : milliseconds;
    }

    [[nodiscard]] int maxWidth() const { return m_maxWidth; }
    void setMaxWidth(int width)
    {
        m_maxWidth = width;
        // Any call, even one with -1, turns on multi-line tips for good; with -1 lines end only at
        // the text's own breaks.
        m_multiLine = true;
        if (isVisible())
            present();
    }

    void refresh()
    {
        // Margins change the window's size, so repainting alone would not do.
        if (isVisible())
            present();
        update();
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        // Windows must be sorted out first, as the cast below is valid only for widgets.
        if (qobject_cast<QWindow *>(watched)) {
            windowEvent(event);
            return QWidget::eventFilter(watched, event);
        }
        // Apart from windows only the tools' controls are watched.
        auto *control = static_cast<QWidget *>(watched);
        switch (event->type()) {
        case QEvent::Enter:
            enter(control, static_cast<QEnterEvent *>(event)->globalPosition().toPoint());
            break;
        case QEvent::MouseMove:
            move(control, static_cast<QMouseEvent *>(event)->globalPosition().toPoint());
            break;
        case QEvent::Leave:
        case QEvent::Hide:
            if (m_hot == control)
                leave();
            break;
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonDblClick:
        case QEvent::Wheel:
        case QEvent::KeyPress:
            if (m_hot == control)
                dismiss();
            break;
        default:
            break;
        }
        // The base class returns false, so the control still receives the event; the tip only
        // watches.
        return QWidget::eventFilter(watched, event);
    }

    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.fillRect(rect(), backColor);
        painter.setPen(foreColor);
        // A one-pixel pen draws the right and bottom edges one pixel outside the rectangle's size,
        // hence the -1.
        painter.drawRect(rect().adjusted(0, 0, -1, -1));
        const QFontMetrics metrics(font());
        // These offsets must agree with the size computed in present(), or the text is cut off.
        // drawText places the baseline, so the first line starts one ascent lower.
        const int left = FrameWidth + Padding + margins[clstt::Left];
        int baseline = FrameWidth + Padding + margins[clstt::Top] + metrics.ascent();
        for (const QString &line : std::as_const(m_lines)) {
            painter.drawText(left, baseline, line);
            baseline += metrics.lineSpacing();
        }
    }

private:
    // Turns mouse tracking back to the control's own setting and stops watching it.
    void release(const Tool &tool)
    {
        tool.control->removeEventFilter(this);
        tool.control->setMouseTracking(tool.hadMouseTracking);
        disconnect(tool.destroyed);
    }

    void forget(const QWidget *control)
    {
        if (m_hot == control)
            leave();
        if (m_shownFor == control)
            popTip();
    }

    void enter(QWidget *control, QPoint global)
    {
        if (m_hot != control) {
            if (m_hot)
                leave();
            m_hot = control;
            m_dismissed = false;
            watchWindowOf(control);
        }
        // m_hot equals control by now, so move does not call back into enter.
        move(control, global);
    }

    // Leaving is also seen in the moves over the control's window: Qt does not always report
    // it to the control (not after a window of its own was hidden, on some platforms), and an
    // enter without a leave must not count as a new visit, or a popped tip would come back.
    void watchWindowOf(QWidget *control)
    {
        // There is no window handle until the top-level widget has a native window; nothing is
        // watched then.
        QWindow *window = control->window()->windowHandle();
        if (!window || m_watchedWindows.contains(window))
            return;
        // A QPointer turns null when its window is destroyed; such entries are dropped here.
        m_watchedWindows.removeAll(nullptr);
        m_watchedWindows.append(window);
        window->installEventFilter(this);
    }

    void windowEvent(QEvent *event)
    {
        if (!m_hot)
            return;
        if (event->type() == QEvent::Leave) {
            leave();
        } else if (event->type() == QEvent::MouseMove) {
            const QPoint global = static_cast<QMouseEvent *>(event)->globalPosition().toPoint();
            // The event belongs to the whole window, so the control's area is compared in global
            // coordinates.
            if (!QRect(m_hot->mapToGlobal(QPoint(0, 0)), m_hot->size()).contains(global))
                leave();
        }
    }

    void move(QWidget *control, QPoint global)
    {
        // A move may come without an Enter, for instance when the tool was added under a resting
        // mouse, and then counts as entering.
        if (m_hot != control) {
            enter(control, global);
            return;
        }
        // Stored even while a tip is up, so a new layout through setText or refresh places the tip
        // at the latest position.
        m_pointer = global;
        if (m_dismissed || isVisible())
            return;
        // A tip appears once the mouse rests: every move starts the wait again.
        const bool fromShownTip =
            m_leftShownTip.isValid() && m_leftShownTip.elapsed() < m_delays[clstt::Initial];
        // With delays of 500 and 100 ms, a tool reached 200 ms after leaving a shown tip gets its
        // own after 100 ms of rest instead of 500.
        m_showTimer.start(fromShownTip ? m_delays[clstt::Reshow] : m_delays[clstt::Initial]);
    }

    void leave()
    {
        // Must come before popTip, which hides the window and so ends the condition.
        if (isVisible())
            m_leftShownTip.start();
        m_showTimer.stop();
        popTip();
        m_hot = nullptr;
        // Cleared after popTip, which may just have set it; otherwise the next visit would show no
        // tip.
        m_dismissed = false;
    }

    // A press on the tool: the tip goes and stays away until the mouse has left the tool.
    void dismiss()
    {
        m_showTimer.stop();
        popTip();
        // popTip sets this only for a visible tip, but a press during the wait must also keep the
        // tip away.
        m_dismissed = true;
    }

    void showTip()
    {
        // With no hot control find gives -1, since AddTool refuses null.
        const int index = find(m_hot);
        if (index < 0 || m_tools[index].text.isEmpty() || !m_hot->isVisible())
            return;
        m_shownFor = m_hot;
        // Needs m_shownFor, and runs before show() so that the window appears with its final size
        // and place.
        present();
        show();
        m_popTimer.start(m_delays[clstt::AutoPop]);
    }

    void popTip()
    {
        m_popTimer.stop();
        // Tested before m_shownFor is cleared and the window hidden. When the time runs out with
        // the mouse still on the tool, this stops the next move from bringing the tip back.
        if (isVisible() && m_hot == m_shownFor)
            m_dismissed = true;
        m_shownFor = nullptr;
        hide();
    }

    // Lays the shown tool's text out and puts the window below the pointer, on the screen.
    void present()
    {
        const int index = find(m_shownFor);
        if (index < 0)
            return;
        m_lines = tipLines(m_tools[index].text, m_multiLine, m_maxWidth, font());
        const QFontMetrics metrics(font());
        int textWidth = 0;
        for (const QString &line : std::as_const(m_lines))
            textWidth = std::max(textWidth, metrics.horizontalAdvance(line));
        const int frame = 2 * (FrameWidth + Padding);
        const QSize size(textWidth + frame + margins[clstt::Left] + margins[clstt::Right],
                         int(m_lines.size()) * metrics.lineSpacing() + frame + margins[clstt::Top] +
                             margins[clstt::Bottom]);
        QPoint place = m_pointer + QPoint(0, PointerHeight);
        if (const QScreen *screen = QGuiApplication::screenAt(m_pointer)) {
            const QRect area = screen->availableGeometry();
            // bottom() is the last row inside the area, hence the + 1. In an area of rows 0 to
            // 1079, a tip 60 high for a pointer at 1010 would end at 1090, so it goes above the
            // pointer, to 950.
            if (place.y() + size.height() > area.bottom() + 1)
                place.setY(m_pointer.y() - size.height());
            // The inner max keeps the upper bound from falling below the lower, which std::clamp
            // does not allow; a tip wider than the screen starts at its left edge.
            place.setX(std::clamp(place.x(), area.left(),
                                  std::max(area.left(), area.right() + 1 - size.width())));
            place.setY(std::max(place.y(), area.top()));
        }
        setGeometry(QRect(place, size));
        update();
    }

    QList<Tool> m_tools;
    QSet<const QObject *> m_controls;
    std::array<int, 4> m_delays{};
    int m_maxWidth = -1;
    bool m_multiLine = false;

    QTimer m_showTimer;
    QTimer m_popTimer;
    QWidget *m_hot = nullptr;      // the tool under the mouse
    QWidget *m_shownFor = nullptr; // the tool whose tip is up
    bool m_dismissed = false;      // no tip for m_hot until the mouse leaves it
    QPoint m_pointer;
    // Invalid until a visible tip has been left for the first time.
    QElapsedTimer m_leftShownTip;
    QStringList m_lines;
    QList<QPointer<QWindow>> m_watchedWindows;
};

clstt::~clstt()
{
    delete m_tipWindow.data();
}

bool clstt::Create(QWidget *owner)
{
    // A repeated call keeps the first window and its owner and still returns true.
    if (!m_tipWindow && owner)
        m_tipWindow = new TipWindow(owner);
    return m_tipWindow;
}

void clstt::growTextBuffer(const QString &text)
{
    // The length only grows: a text of 9 characters raises it to at least 10, and shorter ones
    // later leave it.
    m_textBufferLen = std::max(m_textBufferLen, int(text.size()) + 1);
}

bool clstt::AddTool(QWidget *control, const QString &text)
{
    // A control is taken once only: a second entry would record the tracking turned on by the
    // first as the control's own setting.
    if (!m_tipWindow || !control || m_tipWindow->find(control) >= 0)
        return false;
    growTextBuffer(text);
    m_tipWindow->add(control, text);
    return true;
}

bool clstt::RemoveTool(QWidget *control)
{
    // -1 stands for both a missing window and an unknown control.
    const int index = m_tipWindow ? m_tipWindow->find(control) : -1;
    if (index < 0)
        return false;
    m_tipWindow->removeAt(index, true);
    return true;
}

QColor clstt::BackColor() const
{
    return m_tipWindow ? m_tipWindow->backColor : QColor();
}

void clstt::setBackColor(const QColor &color)
{
    if (!m_tipWindow)
        return;
    m_tipWindow->backColor = color;
    m_tipWindow->refresh();
}

QColor clstt::ForeColor() const
{
    return m_tipWindow ? m_tipWindow->foreColor : QColor();
}

void clstt::setForeColor(const QColor &color)
{
    if (!m_tipWindow)
        return;
    m_tipWindow->foreColor = color;
    m_tipWindow->refresh();
}

int clstt::DelayTime(int code) const
{
    // The mask keeps the index within the four delays; a code of 5 acts as 1.
    return m_tipWindow ? m_tipWindow->delay(code & 3) : 0;
}

void clstt::setDelayTime(int code, int milliseconds)
{
    if (m_tipWindow)
        m_tipWindow->setDelay(code & 3, milliseconds);
}

QWidget *clstt::hWnd() const
{
    return m_tipWindow;
}

QWidget *clstt::ToolTipHandle() const
{
    return m_tipWindow;
}

int clstt::Margin(int side) const
{
    // side indexes the array directly, so values outside the range are turned away here.
    if (!m_tipWindow || side < Left || side > Bottom)
        return 0;
    return m_tipWindow->margins[side];
}

void clstt::setMargin(int side, int margin)
{
    if (!m_tipWindow || side < Left || side > Bottom)
        return;
    m_tipWindow->margins[side] = margin;
    m_tipWindow->refresh();
}

int clstt::MaxTipWidth() const
{
    // The low 16 bits are read as a signed number: -1 for no limit stays -1, while 40000 comes
    // back as -25536.
    return m_tipWindow ? qint16(m_tipWindow->maxWidth() & 0xFFFF) : 0;
}

void clstt::setMaxTipWidth(int width)
{
    // Every width below 1 is stored as -1, no limit.
    if (m_tipWindow)
        m_tipWindow->setMaxWidth(width < 1 ? -1 : width);
}

int clstt::ToolCount() const
{
    return m_tipWindow ? int(m_tipWindow->tools().size()) : 0;
}

QString clstt::ToolText(QWidget *control) const
{
    const int index = m_tipWindow ? m_tipWindow->find(control) : -1;
    return index < 0 ? QString() : m_tipWindow->tools()[index].text;
}

void clstt::hideTip()
{
    if (m_tipWindow)
        m_tipWindow->hideTip();
}

void clstt::setToolText(QWidget *control, const QString &text)
{
    const int index = m_tipWindow ? m_tipWindow->find(control) : -1;
    // An unknown control changes nothing, not even the buffer length.
    if (index < 0)
        return;
    growTextBuffer(text);
    m_tipWindow->setText(index, text);
}
