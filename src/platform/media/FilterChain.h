#pragma once
#include "platform/media/AvPtr.h"

#include <string>
#include <utility>
#include <vector>

// A straight chain of filters built through the API: each filter gets its options set one
// by one, never as pasted text. The first failure is kept and every later step does
// nothing, so a chain reads as the list of its filters.
class FilterChain {
public:
    using Options = std::vector<std::pair<const char *, std::string>>;

    // threads: how many threads the graph's filters may slice their work over.
    explicit FilterChain(int threads = 1);
    FilterChain &add(const char *name, const Options &options = {});
    // A filter beside the chain feeding another input of the last one added (a comparison's
    // second picture); nullptr after a failure.
    AVFilterContext *addInput(unsigned pad, const char *name, const Options &options = {});
    // Configures the graph after the last filter (a buffer sink) was added; 0 or an AVERROR.
    int configure();
    int error() const { return m_error; }

    AVFilterContext *source() const { return m_first; }
    AVFilterContext *sink() const { return m_last; }
    av::GraphPtr takeGraph() { return std::move(m_graph); }

private:
    AVFilterContext *make(const char *name, const Options &options);

    av::GraphPtr m_graph;
    AVFilterContext *m_first = nullptr, *m_last = nullptr;
    int m_error = 0;
};

namespace filteropt {
std::string number(double value);
std::string number(int64_t value);
std::string rational(AVRational value);
}
