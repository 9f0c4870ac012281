// SPDX-License-Identifier: GPL-3.0-or-later
#include "overview/musicpanel.h"

#include "app/module1.h"
#include "edit/dialogicons.h"
#include "overview/dragmarker.h"
#include "overview/musictitles.h"
#include "platform/dialogs.h"
#include "platform/files.h"
#include "platform/mci.h"
#include "platform/screen.h"

#include <QIcon>
#include <QMap>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>

namespace {

// Design sizes in twips.
constexpr double ListWidth = 4575;
constexpr double ListHeight = 4650;
constexpr double OkSize = 495;
constexpr double CanSize = 255;

// Holds a line's state. The selection is only its picture: it is set from this value and never
// read back.
constexpr int ActiveRole = Qt::UserRole;

// Half the height of the wedge at the left end of the insertion bar.
constexpr int WedgeHalf = 6;

// The results are ignored, so a call while nothing is open has no effect. The close is needed as
// well as the stop, because MCI refuses to open a second device under an alias still in use.
void stopListening()
{
    mciSendString("stop AUDIO");
    mciSendString("close AUDIO");
}

// The picture folder without its trailing "/"; "" while none is open, which has no files (a
// relative path would name the working folder).
QString musicFolder()
{
    return PictureFolder.isEmpty() ? QString() : cleanFolderPath(PictureFolder);
}

QStringList musicFiles(const QString &folder)
{
    return folder.isEmpty() ? QStringList() : listFiles(folder, "*.mp3", false);
}

} // namespace

MusicListBox::MusicListBox(QWidget *parent) : QListWidget(parent) {}

void MusicListBox::mousePressEvent(QMouseEvent *event)
{
    if (onMouseDown)
        onMouseDown(vbButton(event->button()), event->position().toPoint());
    QListWidget::mousePressEvent(event);
}

void MusicListBox::mouseReleaseEvent(QMouseEvent *event)
{
    // The base class finishes with the release first, because the handler may delete the very item
    // that was pressed.
    QListWidget::mouseReleaseEvent(event);
    if (onMouseUp)
        onMouseUp(vbButton(event->button()), event->position().toPoint());
}

void MusicListBox::mouseMoveEvent(QMouseEvent *event)
{
    // With a button held the list would mark and unmark every line the pointer passes; during
    // a drag the marks stay the lines' states, and the insertion bar shows where it goes.
    if (event->buttons() == Qt::NoButton) {
        QListWidget::mouseMoveEvent(event);
        return;
    }
    event->accept();
    scrollTowards(event->position().toPoint().y());
    if (onMouseMove)
        onMouseMove(event->position().toPoint());
}

void MusicListBox::scrollTowards(int y)
{
    // Above or below the list a drag scrolls it by a line a move, so that a title can be taken
    // to a place out of view.
    QScrollBar *bar = verticalScrollBar();
    if (y < 0)
        bar->setValue(bar->value() - bar->singleStep());
    else if (y >= viewport()->height())
        bar->setValue(bar->value() + bar->singleStep());
}

QRect MusicListBox::insertionBarRect(int y) const
{
    if (y < 0)
        return QRect();
    return QRect(0, y - InsertionBarHeight / 2, viewport()->width(), InsertionBarHeight);
}

void MusicListBox::setInsertionBar(int y)
{
    if (y == m_insertionBar)
        return;
    // The wedge reaches a little above and below the bar.
    viewport()->update(insertionBarRect(m_insertionBar).adjusted(0, -WedgeHalf, 0, WedgeHalf));
    m_insertionBar = y;
    viewport()->update(insertionBarRect(m_insertionBar).adjusted(0, -WedgeHalf, 0, WedgeHalf));
}

void MusicListBox::paintEvent(QPaintEvent *event)
{
    QListWidget::paintEvent(event);
    if (m_insertionBar < 0)
        return;
    // A bar across the list with a small wedge at its left end, in the drag's accent colour.
    QPainter painter(viewport());
    painter.fillRect(insertionBarRect(m_insertionBar), DropMarkColor);
    painter.setPen(Qt::NoPen);
    painter.setBrush(DropMarkColor);
    const QPoint wedge[] = {QPoint(0, m_insertionBar - WedgeHalf),
                            QPoint(WedgeHalf + 2, m_insertionBar),
                            QPoint(0, m_insertionBar + WedgeHalf)};
    painter.drawPolygon(wedge, 3);
}

void MusicListBox::mouseDoubleClickEvent(QMouseEvent *event)
{
    // The list's own double-click handling (activation, editing) is not wanted; the press
    // before this event has already marked the line.
    event->accept();
    if (onDblClick)
        onDblClick();
}

MusicPanel::MusicPanel(QWidget *parent)
    : QObject(parent), List1(new MusicListBox(parent)), OK(new CommandButton(QString(), parent)),
      CAN(new CommandButton("X", parent)), Timer2(new Timer(this, 100))
{
    QFont listFont("MS Sans Serif");
    listFont.setPointSizeF(9.75);
    List1->setFont(listFont);
    QPalette palette = List1->palette();
    palette.setColor(QPalette::Base, QColor(0, 0, 255));
    palette.setColor(QPalette::Text, QColor(255, 255, 0));
    // The marks are the lines' states: they stay visible when the list has no focus.
    for (const QPalette::ColorRole role : {QPalette::Highlight, QPalette::HighlightedText})
        palette.setColor(QPalette::Inactive, role, palette.color(QPalette::Active, role));
    List1->setPalette(palette);
    List1->setSelectionMode(QAbstractItemView::MultiSelection);
    // The list is worked with the mouse only: a key could mark a line without changing its
    // state, and OK would then not do what the marks show.
    List1->setFocusPolicy(Qt::NoFocus);
    List1->setToolTip("Reihenfolge ändern: Ziehen / Titel sperren: Klick / Anhören: Doppelklick");
    List1->onMouseDown = [this](int, QPoint position) { List1_MouseDown(position); };
    List1->onMouseUp = [this](int, QPoint position) { List1_MouseUp(position); };
    List1->onMouseMove = [this](QPoint position) { List1_MouseMove(position); };
    List1->onDblClick = [this] { List1_DblClick(); };

    colourButton(OK, QColor(0, 255, 0));
    OK->setIcon(tickIcon(24, parent->devicePixelRatioF()));
    OK->setIconSize(QSize(24, 24));
    OK->setToolTip("OK");
    OK->onClick = [this] { OK_Click(); };

    QFont canFont("Arial");
    canFont.setPointSizeF(9.75);
    canFont.setBold(true);
    CAN->setFont(canFont);
    colourButton(CAN, QColor(255, 255, 0));
    CAN->setToolTip("Abbruch");
    CAN->onClick = [this] { CAN_Click(); };

    Timer2->onTick([this] { Timer2_Timer(); });

    placeTwips(List1, 0, 0, ListWidth, ListHeight);
    placeTwips(OK, 0, 0, OkSize, OkSize);
    placeTwips(CAN, 0, 0, CanSize, CanSize);
    Hide();
}

void MusicPanel::Place(double windowWidth, double windowHeight)
{
    const double left = (windowWidth - ListWidth) / 2;
    const double top = (windowHeight - ListHeight) / 2;
    placeTwips(List1, left, top, ListWidth, ListHeight);
    placeTwips(OK, left + ListWidth - OkSize, top + ListHeight - OkSize, OkSize, OkSize);
    // CAN keeps half its own size as a gap to the list's top and right edges. With a window 15360
    // twips wide, the list spans 5392.5 to 9967.5 and CAN 9585 to 9840, which leaves 127.5.
    placeTwips(CAN, left + ListWidth - 1.5 * CanSize, top + CanSize / 2, CanSize, CanSize);
}

void MusicPanel::raise()
{
    // The buttons lie on top of the list, so the list is raised first; raised last, it would cover
    // them.
    List1->raise();
    OK->raise();
    CAN->raise();
}

void MusicPanel::Show()
{
    List1->show();
    OK->show();
    CAN->show();
    raise();
}

void MusicPanel::Hide()
{
    List1->hide();
    OK->hide();
    CAN->hide();
}

bool MusicPanel::isShown() const
{
    // List1 answers for all three controls, since Show() and Hide() switch them together.
    // isHidden() depends on the panel's own state, whereas isVisible() would also be false while
    // the owner window is hidden.
    return !List1->isHidden();
}

void MusicPanel::addLine(const QString &title, int active, int row)
{
    auto *item = new QListWidgetItem(title);
    item->setData(ActiveRole, active);
    List1->insertItem(row, item);
    // An item can be selected only once it belongs to a list, so this follows the insertion.
    item->setSelected(active != 0);
}

void MusicPanel::Fill(FileListBox &file2)
{
    m_file2 = &file2;
    // DownIndex keeps its value from before the refill, which is why the release and double click
    // handlers test it against the current count.
    List1->clear();
    for (int j = 0; j < file2.ListCount(); ++j) {
        const QString name = file2.List(j);
        addLine(musicTitle(name), isLockedMusicFile(name) ? 0 : 1, j);
    }
}

QList<MusicLine> MusicPanel::lines() const
{
    QList<MusicLine> result;
    for (int j = 0; j < List1->count(); ++j) {
        const QListWidgetItem *item = List1->item(j);
        result.append({item->text(), item->data(ActiveRole).toInt() != 0});
    }
    return result;
}

int MusicPanel::lineAt(QPoint position) const
{
    const QListWidgetItem *item = List1->itemAt(position);
    return item ? List1->row(item) : -1;
}

int MusicPanel::releaseLineAt(QPoint position) const
{
    // The button may come up outside the list (it keeps the mouse while a button is down):
    // the position counts at the nearest edge of the list, and below the last line as on it.
    const QRect area = List1->viewport()->rect();
    const QPoint inside(std::clamp(position.x(), area.left(), area.right()),
                        std::clamp(position.y(), area.top(), area.bottom()));
    const int line = lineAt(inside);
    // Gives -1 for an empty list; List1_MouseUp has by then made sure that there is at least one
    // line.
    return line >= 0 ? line : List1->count() - 1;
}

void MusicPanel::List1_MouseDown(QPoint position)
{
    DownIndex = lineAt(position);
    const QListWidgetItem *item = DownIndex >= 0 ? List1->item(DownIndex) : nullptr;
    // Title and state are copied because a move deletes the item before the new one is made from
    // them.
    DownTitle = item ? item->text() : QString();
    DownActive = item ? item->data(ActiveRole).toInt() : 0;
    stopListening();
}

void MusicPanel::List1_MouseMove(QPoint position)
{
    if (DownIndex < 0 || DownIndex >= List1->count()) {
        List1->setInsertionBar(-1);
        return;
    }
    const int m = releaseLineAt(position);
    if (m == DownIndex) {
        List1->setInsertionBar(-1);
        return;
    }
    // The noted line is taken out and put in at m: below line m when it comes from above,
    // above it when it comes from below.
    const QRect line = List1->visualItemRect(List1->item(m));
    List1->setInsertionBar(m > DownIndex ? line.bottom() + 1 : line.top());
}

void MusicPanel::List1_MouseUp(QPoint position)
{
    List1->setInsertionBar(-1);
    Timer2->setEnabled(false);
    Timer2->setEnabled(true);
    if (DownIndex < 0 || DownIndex >= List1->count())
        return;
    const int m = releaseLineAt(position);
    if (m == DownIndex) {
        QListWidgetItem *item = List1->item(m);
        item->setData(ActiveRole, item->data(ActiveRole).toInt() != 0 ? 0 : 1);
        return;
    }
    delete List1->takeItem(DownIndex);
    List1->repaint();
    addLine(DownTitle, DownActive, m);
}

void MusicPanel::Timer2_Timer()
{
    // Makes the timer fire once per release. All lines are then gone through, since a drag may
    // have changed marks other than that of the pressed line.
    Timer2->setEnabled(false);
    for (int j = 0; j < List1->count(); ++j) {
        QListWidgetItem *item = List1->item(j);
        item->setSelected(item->data(ActiveRole).toInt() != 0);
    }
}

void MusicPanel::List1_DblClick()
{
    if (DownIndex < 0 || DownIndex >= List1->count())
        return;
    const QString folder = musicFolder();
    const QStringList names = musicFiles(folder);
    // The earlier lines are matched too, so that with equal titles each claims its own file first.
    // The second of two lines "A" thus plays the second file "A", the same one that OK would
    // rename.
    const int file = matchMusicFiles(lines().first(DownIndex + 1), names).at(DownIndex);
    stopListening();
    if (file < 0)
        return;
    mciSendString("open " + shortPath(joinPath(folder, names[file])) + " alias AUDIO");
    mciSendString("setaudio AUDIO volume to 300");
    mciSendString("play AUDIO");
}

void MusicPanel::OK_Click()
{
    const QList<MusicLine> current = lines();
    const QString folder = musicFolder();
    const MusicPlan plan = planMusicRenames(current, musicFiles(folder));
    // Holds one name per line, so a line number is also an index into it.
    QStringList names = plan.newNames;
    QMap<int, QString> skipped;
    for (const int j : plan.linesWithoutFile)
        skipped.insert(j, current[j].title + ": keine Datei gefunden");
    for (const int r : musicRenameOrder(plan.renames)) {
        const MusicPlan::Rename &rename = plan.renames[r];
        const FileResult result =
            renameFile(joinPath(folder, rename.from), joinPath(folder, rename.to));
        if (!result) {
            // The file still has its old name, so MusicList must carry that one.
            names[rename.line] = rename.from;
            skipped.insert(rename.line, rename.from + ": " + result.error);
        }
    }
    MusicList.clear();
    for (const QString &name : names)
        MusicList.append(musicListEntry(name));
    MusicList.append(QString());
    MusicIndex = 0;
    Hide();
    if (m_file2)
        m_file2->Refresh();
    stopListening();
    // Comes last, so the music list is already set and the panel hidden while the box is open. The
    // map is sorted by line, which puts the messages in list order whatever order the renames ran
    // in.
    if (!skipped.isEmpty())
        (void)MsgBox("Diese Titel wurden nicht umbenannt:\r" +
                         QStringList(skipped.values()).join("\r"),
                     vbExclamation, " Musik bearbeiten");
}

void MusicPanel::CAN_Click()
{
    stopListening();
    Hide();
}
