#include <memory>

#include "app/app.h"
#include "platform/backend.h"

int main() {
    std::unique_ptr<brindova::platform::Backend> backend = brindova::platform::create_native_backend();
    return brindova::run_app(*backend, brindova::AppServices::native());
}
