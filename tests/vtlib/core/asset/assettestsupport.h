/*
 * Gives the asset tests a small world of their own: files held in memory, factories that record
 * each request, and assets that count what is done to them. A name given to the manager reaches a
 * factory, which makes a TTestFileAsset and queues it; its Load then runs on the loader thread, or
 * on a thread that has to load inline. Tests drive the main-thread side through Update, mostly by
 * polling with Eventually, and can park the loader thread on a TGate to fix the order of events.
 * Factories, memory files and log folder outlive a single fixture, so TearDown has to undo them.
 */
#pragma once

#include "core/asset/asset.h"
#include "core/asset/assetmanager.h"
#include "core/asset/loader.h"
#include "core/asset/rendermutex.h"
#include "core/base/log.h"
#include "core/base/thread.h"
#include "core/files/file.h"
#include "core/files/fileindex.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace TS50
{
// An asset that reads its whole file through the file layer; a hook may run inside Load (on the loader
// thread) to hold the loader, lock things or wait for other assets.
class TTestFileAsset : public TAsset
{
public:
    explicit TTestFileAsset(const TSharedString& name) : name(name) {}

    // Never called for its effect: the address of this function is the class id that IsKindOf
    // compares.
    static void ClassId() {}
    TSharedString GetClassName() const override { return "TTestFileAsset"; }
    bool IsKindOf(TClassId id) const override
    {
        return id == &TTestFileAsset::ClassId || TAsset::IsKindOf(id);
    }

    bool Load() override
    {
        // Counted before the hook runs, so a load parked on a gate already shows up here.
        loads.fetch_add(1);
        loadThread = std::this_thread::get_id();
        if (onLoad)
            onLoad(*this);
        TFile file;
        // Options are no part of the file name: for "a.png?alpha" the question mark is at 5, so
        // "a.png" is opened.
        if (!file.Open(name.Substring(0, name.FindChar('?') < 0 ? name.Length() : name.FindChar('?')), 0))
            return false;
        std::vector<char> bytes(static_cast<size_t>(file.Size()));
        // An empty file fails the load, which is how tests make a broken asset; a short read fails
        // too.
        return !bytes.empty() &&
               file.Read(bytes.data(), static_cast<long>(bytes.size())) == static_cast<long>(bytes.size());
    }
    void Unload() override { unloads.fetch_add(1); }
    void Reload() override
    {
        reloads.fetch_add(1);
        if (onReload)
            onReload();
    }

    TSharedString name;
    // Atomic because the loader thread may count while the test thread reads.
    std::atomic<int> loads{0}, unloads{0}, reloads{0};
    std::thread::id loadThread;
    // Not locked, so set it before the asset is queued.
    std::function<void(TTestFileAsset&)> onLoad;
    std::function<void()> onReload;
};

// A gate the loader thread can be parked on: Load of a gated asset blocks until Open.
class TGate
{
public:
    void Enter()
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        m_entered = true;
        // Both sides wait on one condition variable, so all waiters are woken and each checks its
        // own flag.
        m_changed.notify_all();
        // Waiting releases the mutex so that Open can take it. The woken thread locks it again
        // before leaving, so the gate must outlive that thread's Enter.
        m_changed.wait(lock, [this] { return m_open; });
    }
    void WaitEntered()
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        m_changed.wait(lock, [this] { return m_entered; });
    }
    // The gate never closes again: an asset loaded a second time passes straight through.
    void Open()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_open = true;
        m_changed.notify_all();
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_changed;
    bool m_entered = false, m_open = false;
};

// A manager with test factories for the image, animation and sound extensions, over memory files.
class TAssetTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Engine thread numbers are only unique once the main thread holds its own.
        static std::once_flag numbered;
        std::call_once(numbered, [] { RegisterThread(); });

        for (const char* extension : {"png", "jpg", "xml", "ogg"})
        {
            // The registration is static while the lambda holds this fixture, so TearDown must
            // unregister it.
            TAssetManager::RegisterFactory(extension,
                                           [this, extension](const TSharedString& name, bool)
                                           {
                                               std::lock_guard<std::mutex> lock(m_factoryMutex);
                                               // Recorded before the null answer below, so refused
                                               // requests show up as well.
                                               m_factoryCalls.push_back(std::string(extension) + ":" +
                                                                        name.CStr());
                                               if (m_factoryAnswersNull)
                                                   return TAssetPtr();
                                               auto asset = std::make_shared<TTestFileAsset>(name);
                                               // The hook is copied before queueing; a later change
                                               // of m_onLoad does not reach this asset.
                                               asset->onLoad = m_onLoad;
                                               asset->QueueLoad(false);
                                               return TAssetPtr(asset);
                                           });
        }
        m_manager = std::make_unique<TAssetManager>();
    }

    void TearDown() override
    {
        // A test may have reset the manager itself. The loader stops first, as its loads read
        // bytes owned by m_files.
        if (m_manager)
            m_manager->ShutdownLoader();
        m_manager.reset();
        // SetUp registers no p3d factory, but a test may.
        for (const char* extension : {"png", "jpg", "xml", "ogg", "p3d"})
            TAssetManager::UnregisterFactory(extension);
        for (auto& file : m_files)
            RegisterMemoryFile(file.first.c_str(), nullptr, 0);
        SetRendererOptionQuery(nullptr);
        if (!m_logFolder.empty())
        {
            SetLogFolder(static_cast<const char*>(nullptr));
            std::filesystem::remove_all(m_logFolder);
        }
    }

    void AddFile(const std::string& name, const std::string& content = "0123456789abcdef")
    {
        // The map owns the bytes that the file layer is pointed at; its nodes stay in place as
        // more files are added.
        std::string& stored = m_files[name];
        stored = content;
        RegisterMemoryFile(name.c_str(), stored.data(), static_cast<uint32_t>(stored.size()));
    }

    // Starts the loader thread as the application object does.
    void StartLoader() { m_manager->Update(); }

    void CaptureLog()
    {
        // mkdtemp writes the final name into this buffer, so it has to be a writable array.
        char pattern[] = "/tmp/vtassetlogXXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        m_logFolder = pattern;
        SetLogFolder(m_logFolder.c_str());
    }
    std::string Log()
    {
        // If nothing was logged and the file does not exist, the result is an empty string.
        std::ifstream in(m_logFolder + "/logfile.txt");
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }

    std::vector<std::string> FactoryCalls()
    {
        std::lock_guard<std::mutex> lock(m_factoryMutex);
        return m_factoryCalls;
    }

    static std::shared_ptr<TTestFileAsset> AsTest(const TAssetPtr& asset)
    {
        return AssetCast<TTestFileAsset>(asset);
    }

    // Polls the main-thread update until the condition holds (or two seconds pass).
    template <typename TCondition> bool Eventually(TCondition condition)
    {
        // 400 rounds of 5 ms make the two seconds, plus the time spent in the updates.
        for (int i = 0; i < 400; ++i)
        {
            if (condition())
                return true;
            m_manager->Update();
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        // Checked once more, since the last update may have made it true.
        return condition();
    }

    std::unique_ptr<TAssetManager> m_manager;
    std::map<std::string, std::string> m_files;
    std::mutex m_factoryMutex;
    std::vector<std::string> m_factoryCalls;
    bool m_factoryAnswersNull = false;
    std::function<void(TTestFileAsset&)> m_onLoad;
    std::string m_logFolder;
};
} // namespace TS50
