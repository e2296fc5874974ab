#include "Startup.h"

// Arguments change nothing: the shell records them and nothing reads them.
int main()
{
    quill::startup::start();
}
