// SPDX-License-Identifier: GPL-3.0-or-later
#include "panel/controls.h"

#include "meta/filekinds.h"
#include "platform/files.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QSignalBlocker>
#include <QStyle>
#include <QStyledItemDelegate>

#include <algorithm>

// Gives Qt's widgets the values, indices and handlers the panel works with. The constructors
// connect Qt's signals to the public handlers, which may be left empty, and setters that can
// refuse a value check it before they touch the widget. The option button runs its press handler
// before Qt sees the press and holds back a release that arrives meanwhile. The folder and file
// lists keep the real names beside the rows, which show only display texts, and List() answers
// from those names.
int vbButton(Qt::MouseButton button)
{
    switch (button) {
    case Qt::LeftButton:
        return 1;
    case Qt::RightButton:
        return 2;
    case Qt::MiddleButton:
        return 4;
    default:
        return 0;
    }
}

CheckBox::CheckBox(const QString &caption, QWidget *parent) : QCheckBox(caption, parent)
{
    connect(this, &QCheckBox::stateChanged, this, [this] {
        if (onClick)
            onClick();
    });
}

int CheckBox::Value() const
{
    switch (checkState()) {
    case Qt::Checked:
        return 1;
    case Qt::PartiallyChecked:
        return 2;
    default:
        return 0;
    }
}

bool CheckBox::setValue(int value)
{
    if (value < 0 || value > 2)
        return false;
    if (value == 2)
        setTristate(true);
    setCheckState(value == 0 ? Qt::Unchecked : value == 1 ? Qt::Checked : Qt::PartiallyChecked);
    return true;
}

// Replaces Qt's own cycle, which would lead through grey once setValue(2) has made the box
// tristate. Grey is not Checked, so it turns to 1.
void CheckBox::nextCheckState()
{
    setCheckState(checkState() == Qt::Checked ? Qt::Unchecked : Qt::Checked);
}

ScrollBar::ScrollBar(int min, int max, int value, QWidget *parent)
    : QScrollBar(Qt::Vertical, parent)
{
    // The range goes first: Qt clamps a value to the current range, so a start value of 200 would
    // be cut to 99 under the default range of 0 to 99.
    setRange(min, max);
    QScrollBar::setValue(value);
    connect(this, &QScrollBar::valueChanged, this, [this] {
        if (onChange)
            onChange();
    });
}

bool ScrollBar::setValue(int value)
{
    if (value < minimum() || value > maximum())
        return false;
    QScrollBar::setValue(value);
    return true;
}

TextBox::TextBox(QWidget *parent) : QLineEdit(parent)
{
    connect(this, &QLineEdit::textChanged, this, [this] {
        if (onChange)
            onChange();
    });
}

OptionButton::OptionButton(const QString &caption, QWidget *parent) : QRadioButton(caption, parent)
{
    connect(this, &QRadioButton::toggled, this, [this](bool on) {
        // The button that loses the selection reports a toggle too; only the one that gains it
        // runs its handler.
        if (on && onClick)
            onClick();
    });
}

void OptionButton::mousePressEvent(QMouseEvent *event)
{
    // The handler below is still running further up the stack; passing this press on would start
    // it a second time inside itself.
    if (m_inMouseDown) {
        event->accept();
        return;
    }
    if (onMouseDown) {
        m_inMouseDown = true;
        onMouseDown(vbButton(event->button()));
        m_inMouseDown = false;
    }
    // Qt gets the press only now, so the handler still finds the old selection.
    QRadioButton::mousePressEvent(event);
    // Plays back the held release to complete the click. Moving it out empties the member, so that
    // a later press cannot replay it.
    if (const std::unique_ptr<QMouseEvent> release = std::move(m_heldRelease))
        QRadioButton::mouseReleaseEvent(release.get());
}

void OptionButton::mouseReleaseEvent(QMouseEvent *event)
{
    if (m_inMouseDown) {
        // A copy is kept because Qt's event does not outlive this call.
        m_heldRelease.reset(event->clone());
        event->accept();
        return;
    }
    QRadioButton::mouseReleaseEvent(event);
}

void OptionButton::keyDown()
{
    if (!onMouseDown || m_inMouseDown)
        return;
    m_inMouseDown = true;
    onMouseDown(0);
    m_inMouseDown = false;
}

void OptionButton::keyReleaseEvent(QKeyEvent *event)
{
    // The button clicks when Space is let go after it was pressed on the button. The handler
    // may move the focus away, which lets the button up: the click is made here.
    if (event->key() == Qt::Key_Space && !event->isAutoRepeat() && isDown()) {
        keyDown();
        setDown(false);
        click();
        // Not passed on to Qt: click() has already done the work of this release.
        event->accept();
        return;
    }
    QRadioButton::keyReleaseEvent(event);
}

void OptionButton::focusInEvent(QFocusEvent *event)
{
    // Qt leaves only one button of a group a Tab stop.
    QRadioButton::focusInEvent(event);
    if (!m_everyTabStop || !parentWidget())
        return;
    // Runs after the base class, which has just taken Tab from the other buttons. Tab is added to
    // the existing policy, so a button's other ways of getting the focus stay.
    for (auto *button : parentWidget()->findChildren<OptionButton *>(Qt::FindDirectChildrenOnly))
        if (button->m_everyTabStop)
            button->setFocusPolicy(Qt::FocusPolicy(button->focusPolicy() | Qt::TabFocus));
}

bool OptionButton::event(QEvent *event)
{
    // A mnemonic arrives as a Shortcut event. The handler runs before the base class makes the
    // click, the same order as with the mouse.
    if (event->type() == QEvent::Shortcut && isEnabled())
        keyDown();
    return QRadioButton::event(event);
}

CommandButton::CommandButton(const QString &caption, QWidget *parent) : QPushButton(caption, parent)
{
    // Tab only, so a mouse click leaves the focus where it was.
    setFocusPolicy(Qt::TabFocus);
    connect(this, &QPushButton::clicked, this, [this] {
        if (onClick)
            onClick();
    });
}

void CommandButton::keyPressEvent(QKeyEvent *event)
{
    const bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
    if (enter && event->modifiers() == Qt::NoModifier && !event->isAutoRepeat()) {
        // Shows the button pressed and clicks a moment later, so onClick runs after this method
        // has returned. Auto-repeat is left out above so that a key held down clicks once.
        animateClick();
        return;
    }
    QPushButton::keyPressEvent(event);
}

void colourButton(QPushButton *button, const QColor &colour)
{
    button->setStyleSheet(QString("QPushButton { background-color: %1; border: 1px solid #404040; }"
                                  "QPushButton:pressed { border: 2px inset #404040; }")
                              .arg(colour.name()));
}

DriveListBox::DriveListBox(QWidget *parent) : QComboBox(parent)
{
    refreshVolumes();
    connect(this, &QComboBox::currentIndexChanged, this, [this] {
        if (onChange)
            onChange();
    });
}

void DriveListBox::refreshVolumes()
{
    // Clearing and refilling move the current index, which would otherwise run onChange.
    const QSignalBlocker quiet(this);
    // Text and path are read before clear(), as both come from the current entry.
    const QString current = currentText();
    const QString currentRoot = rootPath();
    clear();
    for (const Volume &volume : listVolumes())
        addItem(volume.displayText(), volume.rootPath);
    // Nothing was selected before, as on the first fill: Qt's own choice of the first entry
    // stands.
    if (current.isEmpty())
        return;
    int at = findText(current);
    if (at < 0) {
        // The volume has gone: its entry is put back with its old path, so the selection stays as
        // it was.
        addItem(current, currentRoot);
        at = count() - 1;
    }
    setCurrentIndex(at);
}

void DriveListBox::showPopup()
{
    refreshVolumes();
    QComboBox::showPopup();
}

bool DriveListBox::setDrive(const QString &drive)
{
    // The longest mount path that the given text starts with is its volume.
    int best = -1;
    qsizetype bestLength = -1;
    for (int i = 0; i < count(); ++i) {
        const QString root = itemData(i).toString();
        // The added slash keeps "/media/stick2" from counting as inside "/media/stick".
        // "/media/stick/a" is inside both "/" and "/media/stick", and the longer one wins.
        const bool inside =
            drive == root || drive.startsWith(root.endsWith('/') ? root : root + '/');
        if (inside && root.size() > bestLength) {
            best = i;
            bestLength = root.size();
        }
    }
    if (best < 0)
        return false;
    setCurrentIndex(best);
    return true;
}

bool DriveListBox::selectVolume(const QString &text)
{
    // The display text is tried first, then the mount path taken from the text, which is compared
    // with the entries' data.
    int at = findText(text);
    if (at < 0)
        at = findData(volumeRootFromText(text));
    if (at < 0)
        return false;
    setCurrentIndex(at);
    return true;
}

namespace {

// Draws the entries of the panel's lists in rows of one height, worked out from the list's own
// font and icon size, so that the desktop's style and fonts change neither the rows nor how
// many of them the list shows. Folder entries are indented by their level (Qt::UserRole).
class RowDelegate : public QStyledItemDelegate
{
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    void paint(QPainter *painter, const QStyleOptionViewItem &option,
               const QModelIndex &index) const override
    {
        // The option is const, so a copy is shifted; its right edge stays, and the row gets
        // narrower by the indent.
        QStyleOptionViewItem shifted = option;
        shifted.rect.setLeft(option.rect.left() + indent(option, index));
        QStyledItemDelegate::paint(painter, shifted, index);
    }

    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        const QSize size = QStyledItemDelegate::sizeHint(option, index);
        const bool icon = index.data(Qt::DecorationRole).isValid();
        // The icon counts only in rows that have one: with a font height of 14 and an icon of 16 a
        // folder row is 18 high, a file row 16.
        const int tallest =
            std::max(option.fontMetrics.height(), icon ? option.decorationSize.height() : 0);
        return {size.width() + indent(option, index), tallest + 2};
    }

private:
    static int indent(const QStyleOptionViewItem &option, const QModelIndex &index)
    {
        // Entries without a level, as in the file list, give 0 and are not indented. Level 3 at an
        // average character width of 7 is 21 pixels.
        return index.data(Qt::UserRole).toInt() * option.fontMetrics.averageCharWidth();
    }
};

// Qt's own folder pictures, not the desktop's icon theme.
QIcon folderIcon(bool open)
{
    const QIcon own(open ? ":/qt-project.org/styles/commonstyle/images/diropen-16.png"
                         : ":/qt-project.org/styles/commonstyle/images/dirclosed-16.png");
    if (!own.isNull())
        return own;
    return QApplication::style()->standardIcon(open ? QStyle::SP_DirOpenIcon
                                                    : QStyle::SP_DirClosedIcon);
}

} // namespace

DirListBox::DirListBox(QWidget *parent) : QListWidget(parent)
{
    setItemDelegate(new RowDelegate(this));
    setIconSize(QSize(16, 16));
    setUniformItemSizes(true);
    connect(this, &QListWidget::itemClicked, this, [this] {
        if (onClick)
            onClick();
    });
}

bool DirListBox::setPath(const QString &path)
{
    const QFileInfo info(path);
    if (path.isEmpty() || !fileStatus(path).isDir)
        return false;
    const QString clean = cleanFolderPath(info.absoluteFilePath());
    // Compared after cleaning, so another spelling of the open folder neither refills the list nor
    // runs onChange.
    if (clean == m_path)
        return true;
    m_path = clean;
    // The list is filled before onChange runs, so the handler already reads the new folder's
    // entries.
    fill();
    if (onChange)
        onChange();
    return true;
}

void DirListBox::fill()
{
    const QIcon open = folderIcon(true);
    const QIcon closed = folderIcon(false);
    m_chain = folderChain(m_path);
    m_subfolders = listSubfolders(m_path);
    clear();
    for (int level = 0; level < m_chain.size(); ++level) {
        const QString &folder = m_chain[level];
        // The root has no file name of its own, so it shows its whole path.
        auto *entry = new QListWidgetItem(
            open, displayName(level == 0 ? folder : QFileInfo(folder).fileName()));
        entry->setData(Qt::UserRole, level);
        addItem(entry);
    }
    // One level deeper than the folder itself: with "/", "/home" and "/home/a" above them, the
    // subfolders get level 3.
    const int level = static_cast<int>(m_chain.size());
    for (const QString &name : std::as_const(m_subfolders)) {
        auto *entry = new QListWidgetItem(closed, displayName(name));
        entry->setData(Qt::UserRole, level);
        addItem(entry);
    }
    // Selects the row of the open folder, the last of the chain, and scrolls it to the top so that
    // its subfolders follow in view. No onClick runs, since only itemClicked is connected to it.
    setCurrentRow(level - 1);
    scrollToItem(item(level - 1), QAbstractItemView::PositionAtTop);
}

QString DirListBox::List(int i) const
{
    if (i >= 0)
        return i < m_subfolders.size() ? joinPath(m_path, m_subfolders[i]) : QString();
    // With a chain of three, -1 gives place 2, the open folder, -3 gives the root, and -4 falls
    // below 0 and gives "".
    const qsizetype at = m_chain.size() + i;
    return at >= 0 ? m_chain[at] : QString();
}

int DirListBox::ListIndex() const
{
    const int row = currentRow();
    // Rows count from the root, indices from the first subfolder: with a chain of three, row 0 is
    // -3 and row 3 is 0. ListCount() is one past the last subfolder, so List() answers it with "".
    return row < 0 ? ListCount() : row - static_cast<int>(m_chain.size());
}

int DirListBox::TopIndex() const
{
    return indexAt(QPoint(1, 1)).row() - static_cast<int>(m_chain.size());
}

void DirListBox::setTopIndex(int i)
{
    // item() gives null for a row outside the list, and the call then does nothing.
    if (QListWidgetItem *entry = item(static_cast<int>(m_chain.size()) + i))
        scrollToItem(entry, QAbstractItemView::PositionAtTop);
}

void DirListBox::keyPressEvent(QKeyEvent *event)
{
    // Enter stops here and is not handed to the list as well; without a current entry it takes the
    // normal way.
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && currentItem()) {
        if (onClick)
            onClick();
        return;
    }
    QListWidget::keyPressEvent(event);
}

FileListBox::FileListBox(const QString &pattern, QWidget *parent)
    : QListWidget(parent), m_pattern(pattern)
{
    setItemDelegate(new RowDelegate(this));
    setUniformItemSizes(true);
    connect(this, &QListWidget::itemClicked, this, [this] {
        if (onClick)
            onClick();
    });
}

void FileListBox::setPath(const QString &path)
{
    m_path = path;
    Refresh();
}

void FileListBox::setPattern(const QString &pattern)
{
    m_pattern = pattern;
    Refresh();
}

void FileListBox::setHidden(bool on)
{
    if (on == m_hidden)
        return;
    m_hidden = on;
    Refresh();
}

void FileListBox::Refresh()
{
    const QStringList names =
        m_path.isEmpty() ? QStringList()
                         : withoutLiveClips(m_path, listFiles(m_path, m_pattern, m_hidden));
    // An unchanged folder keeps its list as it is, scroll position included.
    if (names == m_names && count() == names.size())
        return;
    // Must be read before m_names is replaced, because List() looks the current row up there.
    const QString selected = List(currentRow());
    m_names = names;
    clear();
    for (const QString &name : std::as_const(m_names))
        addItem(displayName(name));
    if (selected.isEmpty())
        return;
    // Found again by name, as its row may have changed. This runs no onClick; a name that has gone
    // leaves its selection unrestored.
    if (const qsizetype at = m_names.indexOf(selected); at >= 0)
        setCurrentRow(static_cast<int>(at));
}

QString FileListBox::List(int i) const
{
    if (i < 0 || i >= count())
        return {};
    return m_names.value(i);
}

bool FileListBox::setListIndex(int i)
{
    if (i < 0 || i >= count())
        return false;
    // Moving the row in code sends no itemClicked, so the handler is called by hand, even when
    // entry i was already selected.
    setCurrentRow(i);
    if (onClick)
        onClick();
    return true;
}

void FileListBox::keyPressEvent(QKeyEvent *event)
{
    // The row is compared before and after the list has handled the key, so only a key that moved
    // the selection reports a click, and the handler reads the new ListIndex(). Down on the last
    // entry runs nothing.
    const int before = currentRow();
    QListWidget::keyPressEvent(event);
    if (currentRow() != before && currentRow() >= 0 && onClick)
        onClick();
}
