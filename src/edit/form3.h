#pragma once

// Form3: the edit window. It carries the pop-up edit menu Mform, whose items the start-up and
// the panel already set; the commands themselves come with the edit window.

#include <QAction>
#include <QMenu>
#include <QWidget>

class Form3 : public QWidget
{
    Q_OBJECT
public:
    // Created hidden on first use and kept for the whole process.
    static Form3 &instance();

    QMenu *Mform = nullptr;
    QAction *Mvor = nullptr;
    QAction *Mfrei = nullptr;
    QAction *Msperr = nullptr;
    QAction *Minf = nullptr;
    QAction *Mdate = nullptr;
    QMenu *MbearMenu = nullptr;
    QAction *Mbear = nullptr;
    QAction *Mauf = nullptr;
    QAction *Mprog = nullptr;
    QAction *Line1 = nullptr;
    QAction *Munt = nullptr;
    QAction *Mopt = nullptr;
    QAction *Mdel = nullptr;
    QAction *Msav = nullptr;
    QAction *Line2 = nullptr;
    QAction *Mmusi = nullptr;
    QAction *Mmin = nullptr;
    QAction *MminL = nullptr;
    QAction *Line3 = nullptr;
    QAction *Mab = nullptr;

private:
    Form3();
    QAction *item(const QString &caption, bool enabled = true);
};
