#include <memory>

#include "app/app.h"
#include "app/process_end.h"
#include "platform/backend.h"

int main() {
    int status = 0;
    {
        std::unique_ptr<brindova::platform::Backend> backend = brindova::platform::create_native_backend();
        status = brindova::run_app(*backend, brindova::AppServices::native());
    }
    // Returning from main would destroy static objects and run the
    // libraries' exit handlers (TLS, the HTTP client) under a release check
    // or an install that is still running on its detached thread.
    brindova::end_process(status);
}
