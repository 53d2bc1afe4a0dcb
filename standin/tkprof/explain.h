#pragma once
// explain= of our tkprof: the log-on and each statement's plan, through the access layer's
// tnsnames, libpq and Qt. These live in a module of their own (tkprof_explain.so, beside the
// program) that the program loads only when explain= is given: loading those libraries
// takes longer than reading a small trace, and most runs do without them.
#include "standin/tkprof/tkprof.h"

#include <string>
#include <vector>

namespace tavo::tkprof {
struct ExplainSession;
}

extern "C" {
// Logs on as the options say; nullptr when it cannot, with the report's note on it in note
// (user and alias, never the password).
tavo::tkprof::ExplainSession *tavo_tkprof_explain_logon(const tavo::tkprof::Options *options, std::string *note);
// The plan lines of a statement as the report shows them after the row count (indented by
// depth); none when it has none.
void tavo_tkprof_explain_plan(tavo::tkprof::ExplainSession *session, const tavo::tkprof::Statement *statement,
                              std::vector<std::string> *plan);
void tavo_tkprof_explain_end(tavo::tkprof::ExplainSession *session);
}
