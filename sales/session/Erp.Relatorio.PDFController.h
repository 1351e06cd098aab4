#pragma once
// The PDF viewer of the program. The main window makes it and registers it in the session; the
// reports fetch it there for every preview. The session only holds it: the viewer's own operations
// are declared where the viewer is built.
#include <memory>

class IPDFController {
public:
    virtual ~IPDFController() = default;
};
using IPDFControllerPtr = std::shared_ptr<IPDFController>;
