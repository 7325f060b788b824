#pragma once

// Shared by the fuzz targets whose readers log a lot: the lines are dropped
// rather than appended to a file on every input, and the log's streams are
// put in a failed state, so the lines are not even formatted, which would
// take a good share of every run.

#include <ios>
#include <ostream>

#include "core/logger.h"

inline void silence_log()
{
    logger.threshold = -1;
    std::ostream* streams[] = {&logger.error,         &logger.warning,     &logger.notice, &logger.section_begin,
                               &logger.section_end,   &logger.detail,      &logger.silent};
    for (std::ostream* stream : streams)
        stream->setstate(std::ios::badbit);
}
