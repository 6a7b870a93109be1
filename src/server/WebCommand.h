#pragma once

#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>

#include "engine/Object.h"
#include "server/Packets.h"

// The caller's completion handler: receives the parsed answer, or null when the body was empty or
// could not be parsed. It is never called for a command that was dropped or failed in transport.
template <class T>
using NetReqCompleteHandler = std::function<void(const T*)>;

// One server command: made, packed, sent, parsed and delivered once.
//
// Making and sending one (the answer type fixes the parse):
//
//   auto cmd = WebCommand<ResPacketTableVersion>::MakeForm(
//       "spec/get_spec_data_version", std::make_shared<ReqPacketBase>(),
//       [](const ResPacketTableVersion* res) { if (res) ...; });
//   cmd->BindOwner(*this);  // optional: no call back once this object is destroyed
//   NetworkManager::Instance().StartNetwork(cmd);  // marks the transport connecting, then pushes
//
// or in one call, as the requests do: NetSend::Form<ResPacketTableVersion>(subUrl, req, callback, owner).
class WebCommandBase {
public:
    static constexpr float DefaultTimeout = 10.0f;

    WebCommandBase() = default;
    WebCommandBase(const WebCommandBase&) = delete;
    WebCommandBase& operator=(const WebCommandBase&) = delete;
    virtual ~WebCommandBase() = default;

    std::string AES128Key;
    int CommandKey = -1;
    std::map<std::string, std::string> dicFormTable;
    bool IgnoreNetworkOfflineCheck = false;
    bool IgnoreNetworkOrder = false;
    bool IsGameEndPacket = false;
    bool IsGameStartPacket = false;
    bool IsGameUseItemPacket = false;
    // The answer body is gzip bytes instead of text.
    bool IsRetComressed = false;
    bool IsRetry = false;
    const ReqPacketBase* reqBase = nullptr;
    // True: the request JSON is the raw body; false: its members go out as form fields.
    bool requestBodyJson = false;
    // The request packet as JSON text; none when it could not be written.
    std::optional<std::string> RequestString;
    std::optional<std::string> ResponseByteData;
    std::optional<std::string> ResponseStringData;
    float TimeOut = 0.0f;
    std::string URL;

    virtual void Pack() {}
    virtual void UnPack(bool /*compressed*/) {}
    virtual void Complete() {}

    void SetResponseStringData(std::string text);
    void SetResponseByteData(std::string bytes);
    // Takes the next process-wide serial number (the first command made gets 1).
    void MakeKey();

    // Ties delivery to an object's life: once it is destroyed the callback is not called.
    void BindOwner(const engine::Object& owner) { ownerToken = owner.AliveToken(); }
    [[nodiscard]] bool OwnerGone() const { return ownerToken.has_value() && ownerToken->expired(); }

protected:
    // The transport's base address and packet key, read when a command is made.
    [[nodiscard]] static std::string NetworkBaseUrl();
    [[nodiscard]] static std::string NetworkPacketKey();
    // The member text of the request packet, or none when writing it failed.
    [[nodiscard]] static std::optional<std::string> WriteRequest(const ReqPacketBase& req);
    // Gunzip and parse helpers shared by every answer type: the parsed JSON object of the trimmed
    // text, or none when it is empty or not a JSON object.
    [[nodiscard]] static std::optional<PacketJson> ParseAnswer(std::string_view text);
    [[nodiscard]] static std::optional<std::string> Gunzip(std::string_view bytes);

private:
    std::optional<std::weak_ptr<char>> ownerToken;
    // The last command serial number of this app (a new app counts from 1 again), read and
    // counted under GenKeyLock, which keeps commands made on several threads apart.
    [[nodiscard]] static int& GenKey();
    static std::mutex GenKeyLock;
};

template <class T>
class WebCommand : public WebCommandBase {
    static_assert(std::is_base_of_v<ResPacketBase, T>, "answers derive from ResPacketBase");

public:
    NetReqCompleteHandler<T> OnComplete;
    std::shared_ptr<const ReqPacketBase> req;
    std::unique_ptr<T> res;
    std::string SubUrl;

    // A command whose request JSON is sent as the raw body.
    [[nodiscard]] static std::shared_ptr<WebCommand> MakeCommand(std::string subUrl,
                                                                 std::shared_ptr<const ReqPacketBase> req,
                                                                 NetReqCompleteHandler<T> callback,
                                                                 bool tryRetry = false) {
        auto cmd = std::make_shared<WebCommand>();
        cmd->SubUrl = std::move(subUrl);
        cmd->OnComplete = std::move(callback);
        cmd->req = std::move(req);
        cmd->IsRetry = tryRetry;
        cmd->requestBodyJson = true;
        cmd->MakeParam(NetworkBaseUrl() + cmd->SubUrl).AES128(NetworkPacketKey());
        return cmd;
    }

    // A command whose request members are sent as form fields. req must not be null.
    [[nodiscard]] static std::shared_ptr<WebCommand> MakeForm(std::string subUrl,
                                                              std::shared_ptr<const ReqPacketBase> req,
                                                              NetReqCompleteHandler<T> callback,
                                                              bool testMapTool = false, bool tryRetry = false,
                                                              bool ignoreNetworkOrder = false) {
        (void)testMapTool;
        auto cmd = std::make_shared<WebCommand>();
        cmd->SubUrl = std::move(subUrl);
        cmd->OnComplete = std::move(callback);
        cmd->IsRetry = tryRetry;
        cmd->requestBodyJson = false;
        cmd->IgnoreNetworkOrder = ignoreNetworkOrder;
        cmd->IsRetComressed = req && req->zip == 1;
        cmd->req = std::move(req);
        cmd->MakeParam(NetworkBaseUrl() + cmd->SubUrl).AES128(NetworkPacketKey());
        return cmd;
    }

    WebCommand& MakeParam(std::string url) {
        TimeOut = DefaultTimeout;
        URL = std::move(url);
        MakeKey();
        return *this;
    }

    WebCommand& AES128(std::string key) {
        AES128Key = std::move(key);
        return *this;
    }

    void Pack() override {
        reqBase = req.get();
        if (req) RequestString = WriteRequest(*req);
    }

    void UnPack(bool compressed) override {
        res.reset();
        std::optional<PacketJson> doc;
        if (compressed) {
            if (!ResponseByteData || ResponseByteData->empty()) return;
            auto text = Gunzip(*ResponseByteData);
            if (!text) return;
            ResponseStringData = std::move(*text);
        } else if (!ResponseStringData || ResponseStringData->empty()) {
            return;
        }
        doc = ParseAnswer(*ResponseStringData);
        if (!doc) return;
        try {
            auto parsed = std::make_unique<T>();
            parsed->ReadJson(*doc);
            parsed->originalJson = *ResponseStringData;
            res = std::move(parsed);
        } catch (const std::exception&) {
            res.reset();
        }
    }

    void Complete() override {
        if (!OnComplete || OwnerGone()) return;
        if (const auto* veto = dynamic_cast<const IPacketBaseError*>(res.get())) {
            if (veto->IsError() && res->crypt_fail <= 0) return;
        }
        OnComplete(res.get());
    }
};
