// Must not compile: the screens' library does not link the shell.
#include "Screens/App/ViewController.h"
