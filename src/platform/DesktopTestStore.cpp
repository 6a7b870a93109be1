/*
 * Plays a store on the desktop: it turns a catalogue and a buy request into signed purchases,
 * hands them to the game's listener and keeps them on disk until the game confirms them.
 * Initialize must come first, since it loads the catalogue, then the device state, then the
 * account, and the later loaders drop entries whose product is not in the catalogue. Purchase runs
 * its refusal checks, then Finish, then Complete, which signs, records and returns the order. Two
 * records run side by side: what this device knows (owed, deferred, subscriptions) and what the
 * account holds (accountSubscriptions, accountOwned), with the account leading on expiry.
 */
#include "platform/DesktopTestStore.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <fstream>
#include <random>
#include <sstream>
#include <system_error>

#include <nlohmann/json.hpp>

#include "engine/DataFolderFile.h"
#include "engine/Digest.h"
#include "engine/DataFolderGenerations.h"
#include "tables/BoundedJson.h"
#include "tables/Settings.h"

namespace platform {

namespace {

using Json = nlohmann::ordered_json;

// The bound is asked for at each read, so the setting overrides the built-in default without the
// store holding a copy. It covers the catalogue, the account and the state file alike.
std::uintmax_t MaxFileBytes() {
    return tables::Settings::Instance().GetSize(DesktopTestStore::MAX_FILE_BYTES_SETTING, DesktopTestStore::MAX_FILE_BYTES);
}

// A JSON object from a file, or none when it is missing, over its bound, not a plain file (a
// link is not followed) or not a JSON object.
std::optional<Json> ReadJsonFile(const std::filesystem::path& file) {
    // A read that is not Ok ends here without a reason given. A caller that must tell a missing
    // file from a damaged one checks for existence itself, as LoadAccount and SetAside do.
    engine::DataFolderFile::Read read = engine::DataFolderFile::ReadBounded(file, MaxFileBytes());
    if (read.status != engine::DataFolderFile::Status::Ok) return std::nullopt;
    Json j = tables::ParseBoundedJson<Json>(read.bytes);
    // The callers look up keys right away, so an array or a bare number at the top level is turned
    // down just like text that does not parse.
    if (j.is_discarded() || !j.is_object()) return std::nullopt;
    return j;
}

// Written whole or not at all: a temporary file, flushed, then renamed over the old one.
bool WriteJsonFile(const std::filesystem::path& file, const Json& j) {
    std::error_code ec;
    // The error is dropped on purpose: if the folder cannot be made, the write below fails too and
    // its result carries the news.
    std::filesystem::create_directories(file.parent_path(), ec);
    return engine::DataFolderFile::WriteAtomically(file, j.dump(2) + "\n");
}

// Moves a damaged file (or a link or folder in its place) aside so that it is not read again
// (and stays for inspection).
void SetAside(const std::filesystem::path& file) {
    std::error_code ec;
    // The status of the link itself is asked for, so a link whose target is gone still counts as
    // present and is moved away. When nothing is there, the function returns without a word, which
    // lets LoadCatalogue call it on a first start.
    if (!std::filesystem::exists(std::filesystem::symlink_status(file, ec))) return;
    std::filesystem::rename(file, file.string() + ".damaged", ec);
    if (ec) std::filesystem::remove_all(file, ec);
    std::fprintf(stderr, "store: %s could not be read; %s, the defaults are used\n",
                 file.filename().string().c_str(),
                 ec ? "removed" : ("kept as " + file.filename().string() + ".damaged").c_str());
}

// The store's state in two generations, each with its digest.
engine::JsonGenerations StateFile(const std::filesystem::path& dataDir) {
    engine::JsonGenerations::Options o;
    o.file = dataDir / DesktopTestStore::STATE_FILE;
    o.dataFolder = dataDir;
    o.maxBytes = MaxFileBytes();
    o.label = "store";
    return engine::JsonGenerations(std::move(o));
}

// A missing key and a value of the wrong type both give an empty text, so the loaders need one
// test for either kind of damage and never meet a type exception from the JSON library.
std::string Text(const Json& j, const char* key) {
    auto it = j.find(key);
    return it != j.end() && it->is_string() ? it->get<std::string>() : std::string();
}

// Only whole numbers count: 12 gives 12, while 12.5, "12" and a missing key give 0. The loaders
// read 0 as "no time known" or "no periods".
std::int64_t Int(const Json& j, const char* key) {
    auto it = j.find(key);
    return it != j.end() && it->is_number_integer() ? it->get<std::int64_t>() : 0;
}

// A price text the store accepts: digits with at most one decimal point, as "4.99".
bool IsPriceText(const std::string& s) {
    // The length bound comes first and keeps prices to 12 characters. "4.99" and "5" pass; an
    // empty text, "-1" and "1.2.3" do not.
    if (s.empty() || s.size() > 12) return false;
    int dots = 0;
    for (char c : s) {
        if (c == '.') {
            if (++dots > 1) return false;
        } else if (c < '0' || c > '9') {
            return false;
        }
    }
    // Needs a text that is not empty, which the first check ensures. It turns down ".99", "5." and
    // a lone ".".
    return s.front() != '.' && s.back() != '.';
}

const char* TypeName(StoreProductType type) {
    // There is no default case, so a compiler that warns about unhandled enumerators points here
    // when a type is added. The return after the switch serves values outside the enumeration.
    switch (type) {
        case StoreProductType::Consumable:
            return "consumable";
        case StoreProductType::NonConsumable:
            return "non_consumable";
        case StoreProductType::Subscription:
            return "subscription";
    }
    return "consumable";
}

// An id is "DTS." and 16 hex digits of a random 64-bit number, zero-padded: 21 bytes with the
// terminator, well within the buffer. Ids are not checked against existing ones; uniqueness rests
// on the size of the range.
std::string NewOrderId() {
    std::random_device rd;
    std::uniform_int_distribution<unsigned long long> dist;
    char buf[32];
    std::snprintf(buf, sizeof buf, "DTS.%016llx", dist(rd));
    return buf;
}

// The id of a waiting purchase stored before waiting purchases carried one: made from what is
// stored, so every start that reads the same file owes the same order.
std::string StoredOrderId(const std::string& productId, const std::string& payload, std::size_t position) {
    // The separator keeps the parts apart: without it, product "ab" with payload "c" would hash
    // like product "a" with payload "bc". The position tells two otherwise equal entries apart.
    // The first 16 hex digits are kept, so the id has the same shape as one from NewOrderId.
    const std::string digest =
        engine::Sha256Hex(productId + '\x1f' + payload + '\x1f' + std::to_string(position));
    return digest.empty() ? NewOrderId() : "DTS." + digest.substr(0, 16);
}

}  // namespace

// Unknown leaves the switch and shares the last return with values outside the enumeration, so the
// caller gets a printable text in either case.
const char* ToString(PurchaseFailureReason reason) {
    switch (reason) {
        case PurchaseFailureReason::UserCancelled:
            return "UserCancelled";
        case PurchaseFailureReason::PurchasingUnavailable:
            return "PurchasingUnavailable";
        case PurchaseFailureReason::NetworkError:
            return "NetworkError";
        case PurchaseFailureReason::ExistingPurchasePending:
            return "ExistingPurchasePending";
        case PurchaseFailureReason::ProductUnavailable:
            return "ProductUnavailable";
        case PurchaseFailureReason::AlreadyOwned:
            return "AlreadyOwned";
        case PurchaseFailureReason::Unknown:
            break;
    }
    return "Unknown";
}

const char* ToString(StoreInitFailure reason) {
    switch (reason) {
        case StoreInitFailure::PurchasingUnavailable:
            return "PurchasingUnavailable";
        case StoreInitFailure::NoProductsAvailable:
            return "NoProductsAvailable";
        case StoreInitFailure::AppNotKnown:
            break;
    }
    return "AppNotKnown";
}

std::unique_ptr<IStore> CreateStore(StoreEnvironment environment) {
    return std::make_unique<DesktopTestStore>(std::move(environment));
}

DesktopTestStore::DesktopTestStore(StoreEnvironment environment) : env(std::move(environment)) {}

// The environment may supply its own clock, which lets a caller move time forward to see trials
// end and periods renew. Code here that needs the time should go through this method or
// NowSeconds, or the two clocks would disagree.
std::chrono::system_clock::time_point DesktopTestStore::Now() const {
    return env.now ? env.now() : std::chrono::system_clock::now();
}

std::int64_t DesktopTestStore::NowSeconds() const {
    return std::chrono::duration_cast<std::chrono::seconds>(Now().time_since_epoch()).count();
}

// Asked for at each step rather than kept in a member, so Purchase and Finish look at the setting
// separately and a change made while the sheet is open can still count.
std::string DesktopTestStore::FailMode() { return tables::Settings::Instance().Get("store_fail"); }

std::string DesktopTestStore::ReceiptKey() {
    return tables::Settings::Instance().Get("store_receipt_key", DEFAULT_RECEIPT_KEY);
}

bool DesktopTestStore::CanMakePayments() const { return FailMode() != "purchase"; }

// Can be called again to restart the store. The flags are reset and the generation raised before
// anything can fail, so a failed start leaves the store refusing purchases and a sheet opened
// earlier can no longer complete one.
void DesktopTestStore::Initialize(const std::vector<StoreProductDefinition>& definitions,
                                  IStoreListener& storeListener) {
    listener = &storeListener;
    initialized = false;
    sheetOpen = false;
    ++generation;
    if (FailMode() == "init") {
        listener->OnInitializeFailed(StoreInitFailure::PurchasingUnavailable);
        return;
    }
    // The order matters: LoadState and LoadAccount keep an entry only if Product finds its id, so
    // with an empty catalogue they would discard everything.
    LoadCatalogue(definitions);
    LoadState();
    LoadAccount();
    if (products.empty()) {
        listener->OnInitializeFailed(StoreInitFailure::NoProductsAvailable);
        return;
    }
    // Set before the listener is told, so that the game can already call Products or Purchase from
    // inside OnInitialized.
    initialized = true;
    // Purchases approved while the game was away become owed now.
    if (!deferred.empty() && FailMode() != "pending") {
        std::vector<Deferred> approved;
        // The waiting list is emptied first because Complete saves the state: the orders must be
        // written as owed and no longer as waiting, or the next start would approve them a second
        // time.
        approved.swap(deferred);
        // Owed under the id each had while waiting. Delivered even when that cannot be written:
        // the file still lists it under the same id, so a later start owes the same order, and
        // the game credits an order once.
        for (const auto& d : approved) (void)Complete(d.productId, d.payload, d.orderId, false);
    }
    listener->OnInitialized();
    // Everything the game never confirmed is delivered again.
    const std::vector<StorePurchase> again = owed;
    // The loop walks a copy, since the game may confirm an order from inside ProcessPurchase, and
    // that erases from owed.
    for (const auto& purchase : again) {
        // The game may also restart the store from inside the callback. If that start failed or
        // named another listener, the remaining orders are not sent to this one.
        if (!initialized || listener != &storeListener) break;
        listener->ProcessPurchase(purchase);
    }
}

// The game's definitions decide what is sold, of what type and in which order; the file can change
// only titles, prices and the currency. An entry for an id the game does not define is ignored and
// disappears when the file is rewritten.
void DesktopTestStore::LoadCatalogue(const std::vector<StoreProductDefinition>& definitions) {
    const std::filesystem::path file = env.dataDir / PRODUCTS_FILE;
    std::optional<Json> stored = ReadJsonFile(file);
    if (!stored) SetAside(file);
    std::map<std::string, Json> entries;
    if (stored) {
        auto it = stored->find("products");
        if (it != stored->end() && it->is_array())
            for (const auto& e : *it)
                if (e.is_object() && !Text(e, "id").empty()) entries[Text(e, "id")] = e;
    }
    products.clear();
    Json out = Json::object();
    out["currency"] = stored ? Text(*stored, "currency") : std::string();
    if (out["currency"].get<std::string>().empty()) out["currency"] = "USD";
    const std::string currency = out["currency"].get<std::string>();
    Json list = Json::array();
    for (const auto& def : definitions) {
        StoreProduct p;
        p.id = def.id;
        p.type = def.type;
        p.title = def.defaultTitle.empty() ? def.id : def.defaultTitle;
        p.localizedPrice = def.defaultPrice;
        // Title and price are judged separately, so a bad price leaves an edited title in force. A
        // title over 80 bytes or a price that IsPriceText turns down falls back to the game's
        // default.
        if (auto it = entries.find(def.id); it != entries.end()) {
            if (std::string t = Text(it->second, "title"); !t.empty() && t.size() <= 80) p.title = t;
            if (std::string pr = Text(it->second, "price"); IsPriceText(pr)) p.localizedPrice = pr;
        }
        p.isoCurrencyCode = currency;
        // The sign or code follows the amount: 4.99 becomes "4.99$" in USD and "4.99 EUR" in EUR.
        p.localizedPriceString = p.localizedPrice + (currency == "USD" ? "$" : " " + currency);
        list.push_back(Json{{"id", p.id}, {"type", TypeName(p.type)}, {"title", p.title}, {"price", p.localizedPrice}});
        products.push_back(std::move(p));
    }
    out["products"] = std::move(list);
    // The file always lists the whole catalogue, so an edited or new catalogue shows what it sells.
    if (!stored || *stored != out) (void)WriteJsonFile(file, out);
}

void DesktopTestStore::LoadState() {
    // Cleared before reading, so a restart with no readable state begins empty instead of keeping
    // the lists of the run before.
    owed.clear();
    deferred.clear();
    subscriptions.clear();
    auto loaded = StateFile(env.dataDir).Load();
    if (!loaded) return;
    const Json* state = &loaded->root;
    if (auto it = state->find("owed"); it != state->end() && it->is_array())
        for (const auto& e : *it) {
            // The bound counts entries accepted so far, so it is the first MAX_OWED in file order
            // that stay.
            if (!e.is_object() || owed.size() >= MAX_OWED) continue;
            StorePurchase p{Text(e, "product_id"), Text(e, "order_id"), Text(e, "receipt"), Text(e, "payload")};
            // An order without an id could never be confirmed, because ConfirmPendingPurchase
            // matches by id, and it would come back at each start.
            if (!Product(p.productId) || p.orderId.empty()) continue;
            owed.push_back(std::move(p));
        }
    if (auto it = state->find("deferred"); it != state->end() && it->is_array())
        for (std::size_t i = 0; i < it->size(); ++i) {
            const Json& e = (*it)[i];
            if (!e.is_object() || !Product(Text(e, "product_id")) || deferred.size() >= MAX_OWED) continue;
            std::string orderId = Text(e, "order_id");
            // The index in the file goes into the made-up id, skipped entries included. SaveState
            // then writes that id out, and later starts read it instead of deriving it again.
            if (orderId.empty()) orderId = StoredOrderId(Text(e, "product_id"), Text(e, "payload"), i);
            deferred.push_back({Text(e, "product_id"), Text(e, "payload"), std::move(orderId)});
        }
    if (auto it = state->find("subscriptions"); it != state->end() && it->is_object())
        for (const auto& [id, e] : it->items())
            if (e.is_object() && Product(id)) {
                // Times outside 1970 .. 5000 are damage; the period then counts as over.
                constexpr std::int64_t LATEST = 95'617'584'000;
                const std::int64_t purchased = std::clamp<std::int64_t>(Int(e, "purchased"), 0, LATEST);
                const std::int64_t expires = std::clamp<std::int64_t>(Int(e, "expires"), 0, LATEST);
                subscriptions[id] = {purchased, expires};
            }
    // Written back at once, so both copies hold what this start owes: a damage to the newest copy
    // before the next change then costs nothing.
    (void)SaveState();
}

// Writes owed, waiting and subscription data as one document, so an order that moves from waiting
// to owed does so in a single write. The method is const because it changes nothing but the flag
// that keeps the message to one per store object.
bool DesktopTestStore::SaveState() const {
    Json state = Json::object();
    Json list = Json::array();
    for (const auto& p : owed)
        list.push_back(Json{{"order_id", p.orderId}, {"product_id", p.productId}, {"receipt", p.receipt},
                            {"payload", p.payload}});
    state["owed"] = std::move(list);
    Json waiting = Json::array();
    for (const auto& d : deferred)
        waiting.push_back(Json{{"order_id", d.orderId}, {"product_id", d.productId}, {"payload", d.payload}});
    state["deferred"] = std::move(waiting);
    Json subs = Json::object();
    for (const auto& [id, s] : subscriptions) subs[id] = Json{{"purchased", s.purchased}, {"expires", s.expires}};
    state["subscriptions"] = std::move(subs);
    std::error_code ec;
    // A failure here is not looked at, as the write that follows would fail as well and is
    // reported.
    std::filesystem::create_directories(env.dataDir, ec);
    const bool written = StateFile(env.dataDir).Write(state.dump(2) + "\n");
    if (!written && !writeFailureReported) {
        writeFailureReported = true;
        std::fprintf(stderr, "store: cannot write %s; purchases that cannot be recorded are not made\n",
                     STATE_FILE);
    }
    return written;
}

std::vector<StoreProduct> DesktopTestStore::Products() const {
    if (!initialized) return {};
    std::vector<StoreProduct> out;
    // Goes through Product rather than copying the list, because the receipt flag and the free
    // days are worked out at the time of asking. The dereference holds since the ids come from the
    // same list.
    for (const auto& p : products) out.push_back(*Product(p.id));
    return out;
}

// Does not ask whether the store is initialized: the loaders use it as their catalogue check
// before that flag is set. The answer is a copy, so changing it does not touch the catalogue.
std::optional<StoreProduct> DesktopTestStore::Product(const std::string& productId) const {
    for (const auto& p : products)
        if (p.id == productId) {
            StoreProduct out = p;
            if (p.type == StoreProductType::Subscription) {
                // The two facts come from different records. On a new device with a known account,
                // hasReceipt is false until a restore, yet the free days are already 0.
                out.hasReceipt = subscriptions.count(p.id) != 0;
                // The free days come with an account's first subscription only.
                out.freeTrialDays = accountSubscriptions.count(p.id) != 0 ? 0 : FREE_TRIAL_DAYS;
            }
            return out;
        }
    return std::nullopt;
}

// The outcome reaches the game through the listener, not through a return value. The first check
// that applies names the reason, so a simulated failure hides that a product is owned, and
// ownership hides a pending order.
void DesktopTestStore::Purchase(const std::string& productId, const std::string& payload) {
    if (!listener) return;
    if (!initialized) {
        listener->OnPurchaseFailed(productId, PurchaseFailureReason::PurchasingUnavailable);
        return;
    }
    const std::optional<StoreProduct> product = Product(productId);
    if (!product) {
        listener->OnPurchaseFailed(productId, PurchaseFailureReason::ProductUnavailable);
        return;
    }
    const std::string mode = FailMode();
    if (mode == "purchase") {
        listener->OnPurchaseFailed(productId, PurchaseFailureReason::PurchasingUnavailable);
        return;
    }
    if (mode == "cancel") {
        listener->OnPurchaseFailed(productId, PurchaseFailureReason::UserCancelled);
        return;
    }
    // Must precede the sheet, so the player is not asked to pay for something the account holds.
    // For a subscription this call can also renew it and write both files.
    if (Owns(*product)) {
        listener->OnPurchaseFailed(productId, PurchaseFailureReason::AlreadyOwned);
        return;
    }
    // An open sheet blocks purchases of all products, whereas a waiting or unconfirmed order
    // blocks only its own product. A consumable can therefore be bought again once the game has
    // confirmed the last one.
    bool waiting = sheetOpen;
    for (const auto& d : deferred) waiting = waiting || d.productId == productId;
    for (const auto& p : owed) waiting = waiting || p.productId == productId;
    if (waiting) {
        listener->OnPurchaseFailed(productId, PurchaseFailureReason::ExistingPurchasePending);
        return;
    }
    // Without a sheet to show, the purchase counts as agreed and is finished within this call.
    if (!env.confirm) {
        Finish(productId, payload, true);
        return;
    }
    // Set before the sheet is shown, because the answer may arrive during the call to confirm and
    // must find the flag set in order to clear it.
    sheetOpen = true;
    const int started = generation;
    env.confirm(*product, [this, started, productId, payload](bool buy) {
        // An answer to a sheet from before a restart must not clear sheetOpen either, since a
        // newer sheet may be the one that is open now.
        if (started != generation) return;
        sheetOpen = false;
        Finish(productId, payload, buy);
    });
}

// The second half of a purchase, reached directly or from the sheet's answer. It checks listener
// and start again because time may have passed since Purchase looked.
void DesktopTestStore::Finish(const std::string& productId, const std::string& payload, bool buy) {
    if (!listener || !initialized) return;
    if (!buy) {
        listener->OnPurchaseFailed(productId, PurchaseFailureReason::UserCancelled);
        return;
    }
    const std::string mode = FailMode();
    if (mode == "network") {
        listener->OnPurchaseFailed(productId, PurchaseFailureReason::NetworkError);
        return;
    }
    if (mode == "pending") {
        // Waits for approval; delivered at a later start, under the id it is owed by from now.
        deferred.push_back({productId, payload, NewOrderId()});
        if (!SaveState()) {
            deferred.pop_back();
            listener->OnPurchaseFailed(productId, PurchaseFailureReason::Unknown);
        }
        return;
    }
    // A purchase the store cannot record could never be delivered again: it is not made.
    const std::optional<StorePurchase> purchase = Complete(productId, payload, NewOrderId(), true);
    if (!purchase) {
        listener->OnPurchaseFailed(productId, PurchaseFailureReason::Unknown);
        return;
    }
    listener->ProcessPurchase(*purchase);
}

std::optional<StorePurchase> DesktopTestStore::Complete(const std::string& productId, const std::string& payload,
                                                        const std::string& orderId, bool mustRecord) {
    StorePurchase p;
    p.productId = productId;
    p.orderId = orderId;
    p.payload = payload;
    const std::int64_t now = NowSeconds();
    const auto subscriptionsBefore = subscriptions;
    const std::optional<StoreProduct> product = Product(productId);
    const bool subscription = product && product->type == StoreProductType::Subscription;
    // Has to run before the receipt is built: the receipt states the expiry, and the subscription
    // entry read on the next line is the one this call fills in.
    if (subscription) StartSubscription(p, now);
    const std::int64_t expiry = subscription ? subscriptions[productId].expires : 0;
    // The receipt the game's server verifies: the signed payload text and its HMAC-SHA256.
    Json body{{"order_id", p.orderId}, {"product_id", productId}, {"purchase_time", now}, {"expiry_time", expiry}};
    // No paid period yet means this order opened the free days. A later order has already raised
    // the count to at least 1 in StartSubscription, so its receipt says false.
    if (subscription) body["free_trial"] = accountSubscriptions[productId].paidPeriods == 0;
    const std::string text = body.dump();
    // The signature covers the exact text, which is therefore embedded as a string and not as a
    // nested object: writing the object out anew could change the bytes and the check would fail.
    p.receipt = Json{{"payload", text}, {"signature", ReceiptSigner(ReceiptKey()).Sign(text)}}.dump();
    // StartSubscription stored the order while its receipt was still empty. It is stored again
    // here, so a later restore hands out the signed receipt.
    if (subscription) accountSubscriptions[productId].order = p;
    if (product && product->type == StoreProductType::NonConsumable) accountOwned.push_back(p);
    owed.push_back(p);
    if (!SaveState() && mustRecord) {
        owed.pop_back();
        subscriptions = subscriptionsBefore;
        return std::nullopt;
    }
    SaveAccount();
    return p;
}

void DesktopTestStore::ConfirmPendingPurchase(const std::string& orderId) {
    const auto before = owed.size();
    std::erase_if(owed, [&](const StorePurchase& p) { return p.orderId == orderId; });
    // An unknown id, or one confirmed before, removes nothing and costs no write.
    if (owed.size() != before) SaveState();
}

void DesktopTestStore::RestoreTransactions() {
    if (!listener || !initialized) return;
    // What the account owns comes back to this device, under its first order id; consumables are
    // gone once used and are not restored.
    std::vector<StorePurchase> again;
    for (const auto& [id, a] : accountSubscriptions) {
        // A subscription taken over from the device in GetSubscriptionInfo has no order id, so
        // there is no order to deliver and it is passed over.
        if (a.order.orderId.empty() || !Product(id)) continue;
        subscriptions[id] = {a.purchased, a.expires};
        again.push_back(a.order);
    }
    for (const auto& item : accountOwned)
        if (Product(item.productId)) again.push_back(item);
    SaveState();
    IStoreListener* const heard = listener;
    // Taken by value, so the restored mark stays on the delivered copy and does not reach the
    // account's orders. The orders were collected beforehand because the game may change the
    // account lists while it handles one.
    for (StorePurchase purchase : again) {
        if (!initialized || listener != heard) break;
        purchase.restored = true;
        listener->ProcessPurchase(purchase);
    }
}

std::filesystem::path DesktopTestStore::AccountFile() const {
    // The account name becomes a file name: letters, digits, '-', '_' and '.' stay, the rest is
    // replaced, so no name reaches outside the accounts folder.
    std::string name = tables::Settings::Instance().Get("store_account", "tester");
    // An empty or overlong name falls back to the default account instead of being cut, so two
    // long names with the same start do not become one by truncation.
    if (name.empty() || name.size() > 64) name = "tester";
    // As an example, "a/b" becomes "a_b" and the file is "store_account-a_b.json". The cast is
    // needed because isalnum is undefined for negative char values. Names that differ only in
    // replaced characters share a file.
    for (char& c : name)
        if (!(std::isalnum(static_cast<unsigned char>(c)) || c == '-' || c == '_' || c == '.')) c = '_';
    const std::string dir = tables::Settings::Instance().Get("store_accounts_dir");
    const std::filesystem::path base = dir.empty() ? env.dataDir : std::filesystem::path(dir);
    return base / ("store_account-" + name + ".json");
}

void DesktopTestStore::LoadAccount() {
    accountSubscriptions.clear();
    accountOwned.clear();
    const std::filesystem::path file = AccountFile();
    std::error_code ec;
    // A missing file is the normal case for a new account, so it returns before anything is
    // treated as damage.
    if (!std::filesystem::exists(file, ec)) return;
    const std::optional<Json> account = ReadJsonFile(file);
    if (!account) {
        SetAside(file);
        return;
    }
    auto order = [](const Json& e) {
        return StorePurchase{Text(e, "product_id"), Text(e, "order_id"), Text(e, "receipt"), Text(e, "payload")};
    };
    if (auto it = account->find("subscriptions"); it != account->end() && it->is_object())
        for (const auto& [id, e] : it->items()) {
            if (!e.is_object() || !Product(id)) continue;
            AccountSubscription a;
            a.order = order(e);
            // SaveAccount writes the product id as the key of the entry, not inside it, so it is
            // filled in from there. The payload of a subscription order is not written and comes
            // back empty.
            a.order.productId = id;
            a.purchased = std::max<std::int64_t>(0, Int(e, "purchased"));
            a.trialEnds = std::max<std::int64_t>(0, Int(e, "trial_ends"));
            a.expires = std::max<std::int64_t>(0, Int(e, "expires"));
            // Clamped before the cast, so a huge number in the file cannot overflow the int.
            a.paidPeriods = static_cast<int>(std::clamp<std::int64_t>(Int(e, "paid_periods"), 0, 1'000'000));
            accountSubscriptions[id] = a;
        }
    if (auto it = account->find("owned"); it != account->end() && it->is_array())
        for (const auto& e : *it)
            if (e.is_object() && Product(Text(e, "product_id")) && accountOwned.size() < MAX_OWED)
                accountOwned.push_back(order(e));
}

void DesktopTestStore::SaveAccount() const {
    Json subs = Json::object();
    for (const auto& [id, a] : accountSubscriptions)
        subs[id] = Json{{"order_id", a.order.orderId}, {"receipt", a.order.receipt}, {"purchased", a.purchased},
                        {"trial_ends", a.trialEnds}, {"expires", a.expires}, {"paid_periods", a.paidPeriods}};
    Json owned = Json::array();
    for (const auto& p : accountOwned)
        owned.push_back(Json{{"order_id", p.orderId}, {"product_id", p.productId}, {"receipt", p.receipt},
                             {"payload", p.payload}});
    (void)WriteJsonFile(AccountFile(), Json{{"subscriptions", std::move(subs)}, {"owned", std::move(owned)}});
}

// Not const, because asking can take a device's period over into the account and can renew it.
// Consumables are never owned.
bool DesktopTestStore::Owns(const StoreProduct& product) {
    if (product.type == StoreProductType::NonConsumable)
        return std::any_of(accountOwned.begin(), accountOwned.end(),
                           [&](const StorePurchase& p) { return p.productId == product.id; });
    if (product.type != StoreProductType::Subscription) return false;
    // A period this device knows from before the account kept it becomes the account's.
    if (subscriptions.count(product.id) != 0) (void)GetSubscriptionInfo(product.id);
    // The account's subscription counts even before this device restored it.
    auto it = accountSubscriptions.find(product.id);
    if (it == accountSubscriptions.end()) return false;
    // Renewal comes before the comparison: a period that ran out while the game was closed still
    // counts as owned if renewal is on, and as lapsed if it is off.
    Renew(product.id, NowSeconds());
    return NowSeconds() < it->second.expires;
}

namespace {

int SubscriptionPeriodSeconds() {
    // The floor of 60 seconds also guards Renew, which divides by this value: a setting of 0 or
    // less would otherwise break the count of missed periods.
    return std::max(60, tables::Settings::Instance().GetInt("store_subscription_seconds",
                                                   DesktopTestStore::DEFAULT_SUBSCRIPTION_SECONDS));
}

}  // namespace

// Updates the account's entry first and then copies its times to the device's. The operator[]
// creates an empty entry for a new product, and its purchased time of 0 is what marks a first
// subscription.
void DesktopTestStore::StartSubscription(const StorePurchase& order, std::int64_t now) {
    AccountSubscription& a = accountSubscriptions[order.productId];
    const bool firstTime = a.purchased == 0;
    a.order = order;
    a.purchased = now;
    // With now at 1,000,000 the three free days add 259,200, so both times become 1,259,200 and
    // paidPeriods stays 0.
    if (firstTime) {
        // The free days: nothing is charged before they end.
        a.trialEnds = now + std::int64_t(FREE_TRIAL_DAYS) * 24 * 3600;
        a.expires = a.trialEnds;
    } else {
        // Counting from the later of the two times keeps days still left and does not charge for a
        // gap. With expires at 1,259,200, now at 2,000,000 and a period of 2,592,000, the new end
        // is 4,592,000.
        a.expires = std::max(a.expires, now) + SubscriptionPeriodSeconds();
        a.paidPeriods += 1;
    }
    subscriptions[order.productId] = {a.purchased, a.expires};
}

void DesktopTestStore::Renew(const std::string& productId, std::int64_t now) {
    auto it = accountSubscriptions.find(productId);
    if (it == accountSubscriptions.end()) return;
    AccountSubscription& a = it->second;
    // With renewal off, the old end stays in place, and callers see the lapse by comparing it with
    // the clock.
    if (now < a.expires || !tables::Settings::Instance().GetBool("store_subscription_renews", true)) return;
    const int period = SubscriptionPeriodSeconds();
    // Counts the periods needed to get past now. With expires at 1,259,200, a period of 2,592,000
    // and now at 5,000,000, 3,740,800 / 2,592,000 is 1, plus 1 makes 2, and the end moves to
    // 6,443,200. The added 1 also covers now equal to expires, which must start a new period.
    const std::int64_t missed = (now - a.expires) / period + 1;
    a.expires += missed * period;
    a.paidPeriods += static_cast<int>(std::min<std::int64_t>(missed, 1'000'000));
    // The device's copy follows only if it exists: renewing the account's subscription does not by
    // itself restore it to this device.
    if (auto d = subscriptions.find(productId); d != subscriptions.end()) d->second.expires = a.expires;
    SaveAccount();
    SaveState();
}

// Answers for this device: a subscription the account holds gives no information until it is
// bought or restored here. The times come from the account's entry after Renew, so the call may
// write files.
std::optional<SubscriptionInfo> DesktopTestStore::GetSubscriptionInfo(const std::string& productId) {
    auto it = subscriptions.find(productId);
    if (it == subscriptions.end()) return std::nullopt;
    const std::int64_t now = NowSeconds();
    auto account = accountSubscriptions.find(productId);
    if (account == accountSubscriptions.end()) {
        // Bought before the store kept accounts: the device's period becomes the account's.
        AccountSubscription a;
        a.order.productId = productId;
        a.purchased = it->second.purchased;
        a.expires = it->second.expires;
        // Counted as one paid period and left without a trial end, so isFreeTrial is false for it
        // and its next order does not claim the free days in the receipt.
        a.paidPeriods = 1;
        account = accountSubscriptions.emplace(productId, a).first;
        SaveAccount();
    }
    // The iterator stays valid across this call, since Renew changes the entry in place and
    // neither adds nor removes one.
    Renew(productId, now);
    const AccountSubscription& a = account->second;
    SubscriptionInfo info;
    info.productId = productId;
    info.subscribed = now < a.expires;
    info.purchaseDate = std::chrono::system_clock::time_point(std::chrono::seconds(a.purchased));
    info.expireDate = std::chrono::system_clock::time_point(std::chrono::seconds(a.expires));
    info.autoRenewing = tables::Settings::Instance().GetBool("store_subscription_renews", true);
    // Asks for a running subscription as well as the trial end, so a lapsed one is not shown as a
    // free trial.
    info.isFreeTrial = info.subscribed && now < a.trialEnds;
    info.freeTrialDays = FREE_TRIAL_DAYS;
    info.paidPeriods = a.paidPeriods;
    return info;
}

bool DesktopTestStore::VerifyReceipt(const std::string& receipt, const std::string& key) {
    Json j = tables::ParseBoundedJson<Json>(receipt);
    // Text that did not parse is no object either, so it ends here. A missing payload or signature
    // reaches the signer as an empty text.
    if (!j.is_object()) return false;
    return ReceiptSigner(key).Verify(Text(j, "payload"), Text(j, "signature"));
}

}  // namespace platform
