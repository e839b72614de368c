/*
 * Turns sound indexes and control names into parameter ids and stores each distinct text once.
 * makeParameterId() looks up the control's name, makeSoundParameterId() puts the sound's id in
 * front, and internId() passes the result to a single pool. Equal texts yield the same pointer, so
 * ids can be compared by address.
 */
#include "kit/ParameterIds.h"

#include "kit/SoundCatalogue.h"

#include <atomic>
#include <memory>
#include <string>

namespace sorrelin
{
namespace
{

// An append-only, lock-free list: readers walk it with acquire loads, writers publish a new
// head with compare-and-swap. Nodes are never removed, so a pointer handed out stays valid.
class InternPool
{
public:
    ~InternPool()
    {
        auto* node = head.load();
        while (node != nullptr)
        {
            std::unique_ptr<Node> owned(node);
            // The node is still alive here; owned frees it at the end of the pass, after its next
            // pointer has been read.
            node = node->next;
        }
    }

    ParamId intern(std::string_view text)
    {
        auto* seen = head.load(std::memory_order_acquire);
        if (auto* found = find(seen, nullptr, text))
            return found->text.c_str();

        auto fresh = std::make_unique<Node>(std::string(text));
        fresh->next = seen;
        // A failed exchange writes the current head into fresh->next, so only the nodes between it
        // and seen need searching. After a spurious failure the two are equal and the search ends
        // at once.
        while (!head.compare_exchange_weak(fresh->next, fresh.get(), std::memory_order_acq_rel,
                                           std::memory_order_acquire))
        {
            // Another thread pushed first: it may have added this very text.
            if (auto* found = find(fresh->next, seen, text))
                return found->text.c_str();
            seen = fresh->next;
        }
        return fresh.release()->text.c_str();
    }

private:
    struct Node
    {
        explicit Node(std::string t)
            : text(std::move(t))
        {
        }
        std::string text;
        Node* next = nullptr;
    };

    static Node* find(Node* from, const Node* until, std::string_view text)
    {
        for (auto* n = from; n != nullptr && n != until; n = n->next)
            if (n->text == text)
                return n;
        return nullptr;
    }

    std::atomic<Node*> head{nullptr};
};

InternPool& pool()
{
    static InternPool instance;
    return instance;
}

} // namespace

ParamId internId(std::string_view text)
{
    return pool().intern(text);
}

ParamId makeParameterId(int soundIndex, ControlId control)
{
    return makeSoundParameterId(soundIndex, controlName(control));
}

ParamId makeSoundParameterId(int soundIndex, std::string_view suffix)
{
    const auto& sounds = getSoundCatalogue();
    // An index outside the catalogue yields the bare suffix: 8 with "Mute" gives "Mute".
    if (soundIndex < 0 || soundIndex >= static_cast<int>(sounds.size()))
        return internId(suffix);
    std::string text = sounds[static_cast<std::size_t>(soundIndex)].id.toStdString();
    text.append(suffix);
    return internId(text);
}

} // namespace sorrelin
