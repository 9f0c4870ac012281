#include "panel/controls.h"

#include "platform/files.h"

#include <QDir>
#include <QFileInfo>
#include <QMouseEvent>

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

void CheckBox::nextCheckState()
{
    setCheckState(checkState() == Qt::Checked ? Qt::Unchecked : Qt::Checked);
}

ScrollBar::ScrollBar(int min, int max, int value, QWidget *parent)
    : QScrollBar(Qt::Vertical, parent)
{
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

void OptionButton::mousePressEvent(QMouseEvent *event)
{
    if (onMouseDown)
        onMouseDown(vbButton(event->button()));
    QRadioButton::mousePressEvent(event);
}

CommandButton::CommandButton(const QString &caption, QWidget *parent)
    : QPushButton(caption, parent)
{
    setFocusPolicy(Qt::TabFocus);
    connect(this, &QPushButton::clicked, this, [this] {
        if (onClick)
            onClick();
    });
}

void Image::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) &&
        onClick)
        onClick();
}

DriveListBox::DriveListBox(QWidget *parent) : QComboBox(parent)
{
    for (const Volume &volume : listVolumes())
        addItem(volume.displayText(), volume.rootPath);
    connect(this, &QComboBox::currentIndexChanged, this, [this] {
        if (onChange)
            onChange();
    });
}

bool DriveListBox::setDrive(const QString &drive)
{
    // The longest mount path that the given text starts with is its volume.
    int best = -1;
    qsizetype bestLength = -1;
    for (int i = 0; i < count(); ++i) {
        const QString root = itemData(i).toString();
        const bool inside = drive == root || drive.startsWith(root.endsWith('/') ? root : root + '/');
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

DirListBox::DirListBox(QWidget *parent) : QListWidget(parent) {}

bool DirListBox::setPath(const QString &path)
{
    const QFileInfo info(path);
    if (path.isEmpty() || !info.isDir())
        return false;
    QString clean = QDir::cleanPath(info.absoluteFilePath());
    if (clean == m_path)
        return true;
    m_path = clean;
    clear();
    addItems(listSubfolders(m_path));
    if (onChange)
        onChange();
    return true;
}

QString DirListBox::List(int i) const
{
    if (i < 0 || i >= count())
        return {};
    return (m_path.endsWith('/') ? m_path : m_path + '/') + item(i)->text();
}

FileListBox::FileListBox(const QString &pattern, QWidget *parent)
    : QListWidget(parent), m_pattern(pattern)
{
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

void FileListBox::Refresh()
{
    const QString selected = List(currentRow());
    clear();
    if (!m_path.isEmpty())
        addItems(listFiles(m_path, m_pattern, false));
    const auto again = findItems(selected, Qt::MatchExactly);
    if (!selected.isEmpty() && !again.isEmpty())
        setCurrentItem(again.first());
}

QString FileListBox::List(int i) const
{
    if (i < 0 || i >= count())
        return {};
    return item(i)->text();
}

bool FileListBox::setListIndex(int i)
{
    if (i < 0 || i >= count())
        return false;
    setCurrentRow(i);
    if (onClick)
        onClick();
    return true;
}
