#pragma once
// Ending the program from inside a window: the request is remembered (so the caller of a modal
// window can tell it from a plain close) and every running event loop is told to return.
namespace Ui {

void Terminate();
bool Terminated();
// Forgets an earlier request; for a process that runs several starts (tests).
void ResetTerminated();

}  // namespace Ui
