#pragma once
// A window larger than the free area of the screen it opens on (a small screen at 125 % or 150 %) is
// fitted to that area when it is first shown: its content goes into a scrolling area that keeps the
// size the window was built for, so every control, the buttons that close it included, stays within
// reach. A window that fits keeps its size and its content as they are. The frame the window manager
// adds counts: guessed until the window is framed, and the window fitted again once it is. A maximised
// window whose layout needs more than the screen has scrolls as well. Main thread only.
class QWidget;

namespace Ui {

// Fits the window as above; true when it had to. PrepareApplication makes every window of the
// program go through it as it is shown.
bool AjustarATela(QWidget &janela);

// Fits the window again whenever the screen it lies on changes its size or its free area (a monitor
// unplugged, a laptop undocked, the resolution lowered), or the window goes to another screen: as
// above, and moved into the free area. PrepareApplication makes every window of the program go
// through it as it is shown; once for each window.
void AcompanharTela(QWidget &janela);

}  // namespace Ui
