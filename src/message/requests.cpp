/*
 * Serves a message's listing and help requests. It then serves its file requests unless the
 * sender's request book shows the monthly limit reached, logging each one. The book is committed
 * only when at least one whole file was sent, and is otherwise abandoned.
 */
#include "message/requests.h"

#include <algorithm>

#include "host/format.h"
#include "message/request_log.h"
#include "replies/error_reply.h"
#include "server/listing.h"
#include "server/request_book.h"
#include "server/send_file.h"

void serve_requests(Run& run) {
  const char* from = run.Senders_callsign.c_str();
  if (run.reqdir) {
    do_send_dir(run);
    log_request(run, strprintf("Request from : %s for Dir List\n", from));
  }
  if (run.info) {
    do_send_how(run);
    run.trace("Request from : %s for How to\n", from);
    log_request(run, strprintf("Request from : %s for How to\n", from));
  }

  RequestBook book;
  book.open(run, run.Senders_callsign);
  const plat::DateRec today = run.d;
  const req_s& rec = book.record();
  // A record from an earlier month or year never refuses, whatever its num.
  const bool refused = book.found() && rec.req_date.da_mon == today.da_mon &&
                       rec.req_date.da_year == today.da_year && rec.num >= run.cfg.Maxreq;
  if (refused)
    run.trace("Request from : %s for files REJECTED\nDue to too many requests this month\n",
              from);

  // Requests past kMaxReqs are neither served nor logged.
  const size_t n = std::min(run.reqs.size(), kMaxReqs);
  int count = 0;
  if (!refused) {
    for (size_t i = 0; i < n; ++i) {
      run.prog = run.reqs[i];
      // Drops the line break so the logged request and the name given to do_send_file lack it.
      if (!run.prog.empty() && run.prog.back() == '\n') run.prog.pop_back();
      int code = do_send_file(run, run.prog);
      log_request(run, strprintf("Request from : %s for %s : ", from, run.prog.c_str()) +
                        result_text(code));
      // Only whole files count toward the book; a part sent (kSentPart) does not.
      if (code == kSentWhole) ++count;
    }
  }
  if (!refused && count > 0)
    book.commit(run, count, today);
  else
    book.abandon();

  // The error reply goes only when files were asked for and refused.
  if (refused && n > 0) do_error(run, 6);
}
