// The screen: video mode, frame presentation and focus handling.
#pragma once

// Shows the finished frame, then pumps window messages.
void presentScreen();
// Clears the frame being drawn to black.
void clearScreen();
// Gives the current 256-colour palette to the screen.
void setpal();
// Window-procedure hooks: focus lost, focus back, repaint request.
void videoMinimize();
void videoRestore();
void videoRepaint();
