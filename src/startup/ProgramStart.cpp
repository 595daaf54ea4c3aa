/*
 * Holds the start-up steps the two programs share. These are telling a desktop start's words
 * apart, quieting the media libraries' logging, checking that stdout really got its lines before
 * the exit status is given, and handing the process to the desktop program by exec.
 */
#include "startup/ProgramStart.h"
#include <QFile>
#include <QFileInfo>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <set>
#include <string>
#include <strings.h>
#include <unistd.h>

extern "C" {
#include <libavutil/log.h>
}

namespace {
// Qt's own display and session arguments, which the application object takes for itself.
bool isQtArgument(const char *argument, bool &takesValue)
{
    // Qt arguments that take no value; the next set holds those that take one.
    static const std::set<std::string> flags{"-reverse", "-widgetcount", "-nograb", "-dograb", "-sync"};
    static const std::set<std::string> valued{"-platform", "-platformpluginpath", "-platformtheme", "-plugin",
                                              "-qwindowgeometry", "-qwindowtitle", "-qwindowicon", "-display",
                                              "-geometry", "-session", "-name", "-title", "-style", "-stylesheet",
                                              "-qmljsdebugger"};
    std::string word(argument);
    // A leading "--" is cut to "-", so "--style" and "-style" are the same key.
    if (word.rfind("--", 0) == 0)
        word.erase(0, 1);
    const std::size_t equals = word.find('=');
    const std::string key = word.substr(0, equals);
    // A value comes from the next word only when none is joined by "=": "-style fusion" takes two
    // words, "-style=fusion" one.
    takesValue = valued.count(key) && equals == std::string::npos;
    return flags.count(key) || valued.count(key);
}
}

void quietMediaLibraries()
{
    // Only an empty or unset TARVELO_FFMPEG_LOG lowers the level to errors.
    if (qEnvironmentVariableIsEmpty("TARVELO_FFMPEG_LOG"))
        av_log_set_level(AV_LOG_ERROR);
}

const char *readDesktopWords(int argc, char **argv, QStringList &files)
{
    bool hidden = false;
    bool options = true;
    for (int i = 1; i < argc; ++i) {
        bool takesValue = false;
        // After "--", words starting with "-" are taken as files.
        if (options && std::strcmp(argv[i], "--") == 0)
            options = false;
        else if (options && strcasecmp(argv[i], "-st") == 0 && !hidden)
            hidden = true;
        else if (options && argv[i][0] == '-') {
            // An unknown option is returned as it is. A valued Qt option that ends the line
            // returns itself, since argv[argc-1] is that option. A second "-st" also lands here
            // and is refused.
            if (!isQtArgument(argv[i], takesValue) || (takesValue && ++i >= argc))
                return argv[i < argc ? i : argc - 1];
        } else if (QFileInfo(QFile::decodeName(argv[i])).isFile())
            files << QFileInfo(QFile::decodeName(argv[i])).absoluteFilePath();
        else
            return argv[i];
    }
    // Every word was understood; files may still be empty.
    return nullptr;
}

int withOutputWritten(int status)
{
    // errno is cleared so a failing fflush that sets none is not told with a stale reason.
    errno = 0;
    const bool flushed = std::fflush(stdout) == 0;
    if (flushed && !std::ferror(stdout))
        return status;
    // An earlier line's failure leaves no reason behind, only the stream's error flag.
    std::fprintf(stderr, "tarvelo: cannot write to standard output: %s\n", std::strerror(!flushed && errno ? errno : EIO));
    // A success becomes 1; a failure status already set is kept.
    return status == 0 ? 1 : status;
}

int becomeDesktopProgram(char **argv)
{
    namespace fs = std::filesystem;
    std::error_code error;
    // The running executable's real path, read through Linux's /proc.
    const fs::path self = fs::read_symlink("/proc/self/exe", error);
    if (error) {
        std::fprintf(stderr, "tarvelo: cannot find the desktop program: %s\n", error.message().c_str());
        return 1;
    }
    const fs::path beside = self.parent_path() / "tarvelo-desktop";
    const fs::path installed = self.parent_path() / TARVELO_LIBEXEC_FROM_BIN / "tarvelo-desktop";
    // A build's program beside this one is preferred to the installed one.
    const fs::path program = fs::exists(beside) ? beside : installed;
    // Buffered stdout would be lost when exec replaces the process.
    std::fflush(stdout);
    // The words go on as they are, the program's own name first, so Qt and the messages
    // see the same command line.
    execv(program.c_str(), argv);
    // execv returns only on failure, with errno set.
    std::fprintf(stderr, "tarvelo: cannot start the desktop program %s: %s\n", program.c_str(), std::strerror(errno));
    return 1;
}
