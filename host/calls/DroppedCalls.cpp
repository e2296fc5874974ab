#include "DroppedCalls.h"

#include "platform/RateLimitedLog.h"

namespace quill::shell {

RateLimitedLog& dropped_call_log()
{
    // A page that floods the host with bad calls must not flood standard error as well.
    static RateLimitedLog log("quillmere: dropped a page call that ");
    return log;
}

void report_dropped_call(std::string_view why)
{
    dropped_call_log().report(why);
}

} // namespace quill::shell
