#pragma once
// The two internet probes of the sales program: GET "/generate_204" on the probe host of the
// settings. Only a 204 answer counts as online (a captive portal's redirect or a server error does
// not). They never raise.
//
// True when the probe answers 204 within 3 s, redirects not followed; true without asking when no
// probe host is set (online work is then tried and fails on its own).
bool TemConexaoInternet();
// The probe's answer time, redirects followed, within 5 s: ms := the milliseconds taken and true when
// more than 1; any failure (or no probe host) gives ms := 9999 and true.
bool TempoRespostaInternet(int &ms);
