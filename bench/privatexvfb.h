// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// A private X server for the benchmarks that need a screen, started with -displayfd so that
// it picks a free display itself; it ends with the object, or with the program when that is
// killed. start() points DISPLAY and Qt's platform at it.

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <poll.h>
#include <string>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

class PrivateXvfb
{
public:
    bool start(const char *screen)
    {
        int fds[2];
        if (pipe(fds) != 0)
            return false;
        m_pid = fork();
        if (m_pid == 0) {
            // The server ends with this program, even when it is killed.
            prctl(PR_SET_PDEATHSIG, SIGTERM);
            close(fds[0]);
            const std::string fd = std::to_string(fds[1]);
            execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", screen, "-nolisten",
                   "tcp", "-noreset", static_cast<char *>(nullptr));
            _exit(127);
        }
        close(fds[1]);
        if (m_pid < 0) {
            close(fds[0]);
            return false;
        }
        std::string display;
        pollfd readable{fds[0], POLLIN, 0};
        char c = 0;
        while (poll(&readable, 1, 10000) > 0 && read(fds[0], &c, 1) == 1 && c != '\n')
            display += c;
        close(fds[0]);
        if (display.empty())
            return false;
        setenv("DISPLAY", (":" + display).c_str(), 1);
        setenv("QT_QPA_PLATFORM", "xcb", 1);
        unsetenv("WAYLAND_DISPLAY");
        return true;
    }
    // A server of `screen` only when no DISPLAY is set; false, with a message, when it is
    // needed but does not start.
    [[nodiscard]] bool startUnlessDisplay(const char *screen)
    {
        if (std::getenv("DISPLAY"))
            return true;
        if (start(screen))
            return true;
        std::fprintf(stderr, "could not start Xvfb\n");
        return false;
    }
    ~PrivateXvfb()
    {
        if (m_pid > 0) {
            kill(m_pid, SIGTERM);
            waitpid(m_pid, nullptr, 0);
        }
    }

private:
    pid_t m_pid = -1;
};
