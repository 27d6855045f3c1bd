// Runs a shell command line for the tests and keeps what it wrote to standard output.
#pragma once

#include <array>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

struct ShellOutput {
    int status = -1;  // the exit status, or -1 when the command did not exit normally
    std::string text;
};

inline ShellOutput RunShell(const std::string& cmd)
{
    ShellOutput r;
    FILE* p = popen(cmd.c_str(), "r");
    if (!p)
        return r;
    std::array<char, 4096> buf;
    size_t n;
    while ((n = fread(buf.data(), 1, buf.size(), p)) > 0)
        r.text.append(buf.data(), n);
    const int status = pclose(p);
    r.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return r;
}

// A command line's exit status, standard output and standard error.
struct CliRun {
    int status = -1;
    std::string out, err;
};

// Runs cmd with input as its standard input (none when empty) and keeps both outputs.
inline CliRun RunShellWithInput(const std::string& cmd, const std::string& input = "")
{
    char errName[] = "/tmp/tesselo-test-err-XXXXXX";
    close(mkstemp(errName));
    const ShellOutput o = RunShell(cmd + " 2>" + errName + (input.empty() ? " </dev/null" : " <<'EOF'\n" + input + "EOF\n"));
    std::ifstream f(errName);
    std::stringstream err;
    err << f.rdbuf();
    unlink(errName);
    return {o.status, o.text, err.str()};
}

// The lines of a text, without their ends.
inline std::vector<std::string> Lines(const std::string& s)
{
    std::vector<std::string> lines;
    std::istringstream in(s);
    for (std::string l; std::getline(in, l);)
        lines.push_back(l);
    return lines;
}
