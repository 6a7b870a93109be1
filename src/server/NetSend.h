#pragma once

#include <memory>

#include "engine/Object.h"
#include "server/NetworkManager.h"
#include "server/WebCommand.h"

// How every request starts its command: bound to its owner when one is given (no answer reaches
// a destroyed owner), then handed to the transport, which marks itself as connecting.
namespace NetSend {

inline std::shared_ptr<WebCommandBase> Send(std::shared_ptr<WebCommandBase> cmd, const engine::Object* owner) {
    if (owner) cmd->BindOwner(*owner);
    NetworkManager::Instance().StartNetwork(cmd);
    return cmd;
}

// A command whose request members go out as form fields.
template <class T>
std::shared_ptr<WebCommandBase> Form(const char* subUrl, std::shared_ptr<const ReqPacketBase> req,
                                     NetReqCompleteHandler<T> callback, const engine::Object* owner) {
    return Send(WebCommand<T>::MakeForm(subUrl, std::move(req), std::move(callback)), owner);
}

// A command whose request JSON goes out as the raw body.
template <class T>
std::shared_ptr<WebCommandBase> Json(const char* subUrl, std::shared_ptr<const ReqPacketBase> req,
                                     NetReqCompleteHandler<T> callback, const engine::Object* owner) {
    return Send(WebCommand<T>::MakeCommand(subUrl, std::move(req), std::move(callback)), owner);
}

}  // namespace NetSend
