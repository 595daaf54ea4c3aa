/*
 * Builds a linear libavfilter graph one filter at a time. make allocates, configures and
 * initializes each filter, and add then links it after the previous one. The first error code is
 * kept in m_error and stops every later step.
 */
#include "platform/media/FilterChain.h"

#include <cstdio>

extern "C" {
#include <libavutil/opt.h>
}

FilterChain::FilterChain(int threads) : m_graph(avfilter_graph_alloc())
{
    if (!m_graph)
        m_error = AVERROR(ENOMEM);
    else
        m_graph->nb_threads = threads;
}

AVFilterContext *FilterChain::make(const char *name, const Options &options)
{
    if (m_error < 0)
        return nullptr;
    const AVFilter *filter = avfilter_get_by_name(name);
    AVFilterContext *ctx = filter ? avfilter_graph_alloc_filter(m_graph.get(), filter, nullptr) : nullptr;
    if (!ctx) {
        // A missing filter name and a failed allocation are told apart.
        m_error = filter ? AVERROR(ENOMEM) : AVERROR_FILTER_NOT_FOUND;
        return nullptr;
    }
    // One option at a time: a value is only ever that option's value, whatever it holds.
    for (const auto &[key, value] : options)
        if ((m_error = av_opt_set(ctx, key, value.c_str(), AV_OPT_SEARCH_CHILDREN)) < 0)
            return nullptr;
    // Options are already set, so initialization takes no argument string.
    m_error = avfilter_init_str(ctx, nullptr);
    return m_error < 0 ? nullptr : ctx;
}

AVFilterContext *FilterChain::addInput(unsigned pad, const char *name, const Options &options)
{
    // Needs a filter already added; the new filter's output 0 feeds the given pad of the current
    // last filter, which stays last.
    AVFilterContext *ctx = m_last ? make(name, options) : nullptr;
    if (ctx && (m_error = avfilter_link(ctx, 0, m_last, pad)) < 0)
        return nullptr;
    return ctx;
}

FilterChain &FilterChain::add(const char *name, const Options &options)
{
    AVFilterContext *ctx = make(name, options);
    if (!ctx)
        return *this;
    // A link failure is recorded, but the filter still becomes last; the next make then returns
    // nullptr.
    if (m_last)
        m_error = avfilter_link(m_last, 0, ctx, 0);
    if (!m_first)
        m_first = ctx;
    m_last = ctx;
    return *this;
}

int FilterChain::configure()
{
    if (m_error >= 0)
        m_error = avfilter_graph_config(m_graph.get(), nullptr);
    return m_error;
}

namespace filteropt {
std::string number(double value)
{
    char text[64];
    // Six fixed decimals: 0.5 becomes "0.500000".
    std::snprintf(text, sizeof text, "%.6f", value);
    return text;
}
std::string number(int64_t value) { return std::to_string(value); }
// {30000, 1001} becomes "30000/1001".
std::string rational(AVRational value) { return std::to_string(value.num) + "/" + std::to_string(value.den); }
}
