// LV2 through lilv: one world, the plug-in lookup, ports, presets and
// instances. The URID map is the process's own table (presets need one).
#include "platform/sound/PLv2.h"

#include <lilv/lilv.h>
#include <lv2/core/lv2.h>
#include <lv2/urid/urid.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#define PLV2_PRESETS "http://lv2plug.in/ns/ext/presets#Preset"
#define PLV2_RDFS_LABEL "http://www.w3.org/2000/01/rdf-schema#label"
#define PLV2_URID_MAP "http://lv2plug.in/ns/ext/urid#map"
#define PLV2_URID_UNMAP "http://lv2plug.in/ns/ext/urid#unmap"

namespace {

// An id is the position in uris plus one, so 0 stays free as LV2's value for no id. Entries are
// never removed, so a number keeps its meaning while the process runs. The table has its own lock
// because plug-ins may map URIs when no PLv2 call holds the world's.
struct UridTable {
    std::mutex lock;
    std::map<std::string, uint32_t> ids;
    std::vector<std::string> uris;
};

uint32_t MapUri(void* handle, const char* uri)
{
    UridTable* table = static_cast<UridTable*>(handle);
    std::lock_guard<std::mutex> guard(table->lock);
    auto it = table->ids.find(uri);
    if (it != table->ids.end())
        return it->second;
    table->uris.push_back(uri);
    // Counted after the push: with two URIs already stored the new one gets 3, and UnmapUri finds
    // it at uris[2].
    const uint32_t id = static_cast<uint32_t>(table->uris.size());
    table->ids[uri] = id;
    return id;
}

const char* UnmapUri(void* handle, uint32_t id)
{
    UridTable* table = static_cast<UridTable*>(handle);
    std::lock_guard<std::mutex> guard(table->lock);
    return id >= 1 && id <= table->uris.size() ? table->uris[id - 1].c_str() : nullptr;
}

// The lilv world with the features offered to instances. Several members hold addresses of others,
// so the object must stay where it was built.
struct World {
    LilvWorld* world = nullptr;
    UridTable urids;
    LV2_URID_Map map{&urids, MapUri};
    LV2_URID_Unmap unmap{&urids, UnmapUri};
    LV2_Feature mapFeature{PLV2_URID_MAP, &map};
    LV2_Feature unmapFeature{PLV2_URID_UNMAP, &unmap};
    // LV2 reads the list up to the null, which must stay last when a feature is added.
    const LV2_Feature* features[3] = {&mapFeature, &unmapFeature, nullptr};
    // Recursive because PLv2GetPresetValues runs its caller's function while holding it, and that
    // function may call PLv2 again on the same thread.
    std::recursive_mutex lock;
};

// The static is initialized once even when threads race for it. The object is never freed, so the
// feature pointers given to instances last as long as the process. When lilv cannot make a world,
// the inner pointer stays null and has to be tested before use.
World& GetWorld()
{
    static World* world = [] {
        World* w = new World;
        w->world = lilv_world_new();
        if (w->world)
            lilv_world_load_all(w->world);
        return w;
    }();
    return *world;
}

// Null for a missing or empty URI and for a plug-in lilv does not know. The result belongs to the
// world: callers hold the lock and never free it.
const LilvPlugin* FindPlugin(World& w, const char* uri)
{
    if (!w.world || !uri || !*uri)
        return nullptr;
    LilvNode* node = lilv_new_uri(w.world, uri);
    if (!node)
        return nullptr;
    const LilvPlugin* plugin = lilv_plugins_get_by_uri(lilv_world_get_all_plugins(w.world), node);
    lilv_node_free(node);
    return plugin;
}

// Cuts what does not fit and still ends it with a zero: with a size of 4, "Reverb" becomes "Rev".
void CopyText(char* out, size_t size, const char* text)
{
    if (!out || size == 0)
        return;
    std::snprintf(out, size, "%s", text ? text : "");
}

// The plug-in's presets, ordered by URI so that the indexes are stable.
std::vector<std::string> PresetURIs(World& w, const LilvPlugin* plugin)
{
    // Queried and sorted anew on each call, so the three preset functions agree on an index while
    // the world's presets stay the same.
    std::vector<std::string> uris;
    LilvNode* presetClass = lilv_new_uri(w.world, PLV2_PRESETS);
    LilvNodes* presets = lilv_plugin_get_related(plugin, presetClass);
    LILV_FOREACH (nodes, i, presets)
        uris.push_back(lilv_node_as_uri(lilv_nodes_get(presets, i)));
    lilv_nodes_free(presets);
    lilv_node_free(presetClass);
    std::sort(uris.begin(), uris.end());
    return uris;
}

} // namespace

int PLv2GetPluginCount()
{
    World& w = GetWorld();
    std::lock_guard<std::recursive_mutex> guard(w.lock);
    return w.world ? static_cast<int>(lilv_plugins_size(lilv_world_get_all_plugins(w.world))) : 0;
}

// Walks the collection from its start, so asking for each index in turn takes quadratic time.
bool PLv2GetPluginURI(int index, char* uri, size_t size)
{
    World& w = GetWorld();
    std::lock_guard<std::recursive_mutex> guard(w.lock);
    CopyText(uri, size, "");
    if (!w.world || index < 0)
        return false;
    const LilvPlugins* plugins = lilv_world_get_all_plugins(w.world);
    int n = 0;
    LILV_FOREACH (plugins, i, plugins) {
        if (n++ == index) {
            CopyText(uri, size, lilv_node_as_uri(lilv_plugin_get_uri(lilv_plugins_get(plugins, i))));
            return true;
        }
    }
    return false;
}

bool PLv2GetPluginNames(const char* uri, char* name, size_t nameSize, char* author, size_t authorSize)
{
    World& w = GetWorld();
    std::lock_guard<std::recursive_mutex> guard(w.lock);
    CopyText(name, nameSize, "");
    CopyText(author, authorSize, "");
    const LilvPlugin* plugin = FindPlugin(w, uri);
    if (!plugin)
        return false;
    // The name and author nodes are the caller's to free, unlike the plug-in's URI or a port's
    // symbol, which lilv keeps. Freeing null is allowed.
    LilvNode* n = lilv_plugin_get_name(plugin);
    CopyText(name, nameSize, n ? lilv_node_as_string(n) : "");
    lilv_node_free(n);
    LilvNode* a = lilv_plugin_get_author_name(plugin);
    CopyText(author, authorSize, a ? lilv_node_as_string(a) : "");
    lilv_node_free(a);
    return true;
}

int PLv2GetPortCount(const char* uri)
{
    World& w = GetWorld();
    std::lock_guard<std::recursive_mutex> guard(w.lock);
    const LilvPlugin* plugin = FindPlugin(w, uri);
    return plugin ? static_cast<int>(lilv_plugin_get_num_ports(plugin)) : -1;
}

bool PLv2GetPort(const char* uri, int index, PLv2PortInfo* info)
{
    World& w = GetWorld();
    std::lock_guard<std::recursive_mutex> guard(w.lock);
    const LilvPlugin* plugin = FindPlugin(w, uri);
    if (!plugin || !info || index < 0 || static_cast<uint32_t>(index) >= lilv_plugin_get_num_ports(plugin))
        return false;
    *info = PLv2PortInfo();
    const LilvPort* port = lilv_plugin_get_port_by_index(plugin, static_cast<uint32_t>(index));
    LilvNode* audio = lilv_new_uri(w.world, LILV_URI_AUDIO_PORT);
    LilvNode* control = lilv_new_uri(w.world, LILV_URI_CONTROL_PORT);
    LilvNode* input = lilv_new_uri(w.world, LILV_URI_INPUT_PORT);
    LilvNode* output = lilv_new_uri(w.world, LILV_URI_OUTPUT_PORT);
    LilvNode* optional = lilv_new_uri(w.world, LV2_CORE__connectionOptional);
    // Direction and type are separate classes of a port, so a kind needs one of each: input and
    // audio give kPLv2PortAudioIn. A port that is neither audio nor control, such as one for event
    // messages, keeps the kPLv2PortOther of the reset above.
    const bool in = lilv_port_is_a(plugin, port, input), out = lilv_port_is_a(plugin, port, output);
    if (lilv_port_is_a(plugin, port, audio))
        info->kind = in ? kPLv2PortAudioIn : out ? kPLv2PortAudioOut : kPLv2PortOther;
    else if (lilv_port_is_a(plugin, port, control))
        info->kind = in ? kPLv2PortControlIn : out ? kPLv2PortControlOut : kPLv2PortOther;
    info->optional = lilv_port_has_property(plugin, port, optional);
    CopyText(info->symbol, sizeof(info->symbol), lilv_node_as_string(lilv_port_get_symbol(plugin, port)));
    LilvNode* name = lilv_port_get_name(plugin, port);
    CopyText(info->name, sizeof(info->name), name ? lilv_node_as_string(name) : "");
    lilv_node_free(name);
    LilvNode *def = nullptr, *min = nullptr, *max = nullptr;
    lilv_port_get_range(plugin, port, &def, &min, &max);
    // Limits the plug-in does not state are null here. A port with only a maximum of 10 gets 0, 10
    // and a value of 0; one with a minimum of 20 and no default gets a value of 20.
    info->minimum = min ? lilv_node_as_float(min) : 0.0f;
    info->maximum = max ? lilv_node_as_float(max) : 1.0f;
    info->value = def ? lilv_node_as_float(def) : info->minimum;
    lilv_node_free(def);
    lilv_node_free(min);
    lilv_node_free(max);
    lilv_node_free(audio);
    lilv_node_free(control);
    lilv_node_free(input);
    lilv_node_free(output);
    lilv_node_free(optional);
    return true;
}

// An unknown plug-in and one without presets both give 0, whereas PLv2GetPortCount tells the two
// cases apart.
int PLv2GetPresetCount(const char* uri)
{
    World& w = GetWorld();
    std::lock_guard<std::recursive_mutex> guard(w.lock);
    const LilvPlugin* plugin = FindPlugin(w, uri);
    return plugin ? static_cast<int>(PresetURIs(w, plugin).size()) : 0;
}

bool PLv2GetPresetName(const char* uri, int index, char* name, size_t size)
{
    World& w = GetWorld();
    std::lock_guard<std::recursive_mutex> guard(w.lock);
    CopyText(name, size, "");
    const LilvPlugin* plugin = FindPlugin(w, uri);
    if (!plugin || index < 0)
        return false;
    const std::vector<std::string> presets = PresetURIs(w, plugin);
    if (static_cast<size_t>(index) >= presets.size())
        return false;
    LilvNode* preset = lilv_new_uri(w.world, presets[index].c_str());
    LilvNode* label = lilv_new_uri(w.world, PLV2_RDFS_LABEL);
    // The plug-in's manifest may do no more than name the preset, with the label in a file of its
    // own, so that file is read before the search.
    lilv_world_load_resource(w.world, preset);
    LilvNodes* labels = lilv_world_find_nodes(w.world, preset, label, nullptr);
    if (labels && lilv_nodes_size(labels) > 0)
        CopyText(name, size, lilv_node_as_string(lilv_nodes_get_first(labels)));
    else
        CopyText(name, size, presets[index].c_str());
    lilv_nodes_free(labels);
    lilv_node_free(label);
    lilv_node_free(preset);
    return true;
}

namespace {
struct ValueSink {
    PLv2PortValueFunc func;
    void* context;
};
// Narrows a double to the float the caller's function takes. Values without data, or of neither
// size, are passed over.
void EmitValue(const char* symbol, void* data, const void* value, uint32_t size, uint32_t type)
{
    ValueSink* sink = static_cast<ValueSink*>(data);
    if (value && size == sizeof(float))
        sink->func(symbol, *static_cast<const float*>(value), sink->context);
    else if (value && size == sizeof(double))
        sink->func(symbol, static_cast<float>(*static_cast<const double*>(value)), sink->context);
}
} // namespace

// Runs func on the calling thread before returning, with the world's lock held, so PLv2 queries
// from other threads wait for it.
bool PLv2GetPresetValues(const char* uri, int index, PLv2PortValueFunc func, void* context)
{
    World& w = GetWorld();
    std::lock_guard<std::recursive_mutex> guard(w.lock);
    const LilvPlugin* plugin = FindPlugin(w, uri);
    if (!plugin || index < 0 || !func)
        return false;
    const std::vector<std::string> presets = PresetURIs(w, plugin);
    if (static_cast<size_t>(index) >= presets.size())
        return false;
    LilvNode* preset = lilv_new_uri(w.world, presets[index].c_str());
    lilv_world_load_resource(w.world, preset);
    LilvState* state = lilv_state_new_from_world(w.world, &w.map, preset);
    lilv_node_free(preset);
    if (!state)
        return false;
    ValueSink sink{func, context};
    lilv_state_emit_port_values(state, EmitValue, &sink);
    lilv_state_free(state);
    return true;
}

// The caller owns the result, which starts inactive and with no port connected. Null for an
// unknown plug-in, for a rate of 0 or below, or when the plug-in declines, for example for lack of
// a feature.
PLv2Instance* PLv2Instance::Create(const char* uri, double rate)
{
    World& w = GetWorld();
    std::lock_guard<std::recursive_mutex> guard(w.lock);
    const LilvPlugin* plugin = FindPlugin(w, uri);
    if (!plugin || rate <= 0)
        return nullptr;
    LilvInstance* instance = lilv_plugin_instantiate(plugin, rate, w.features);
    if (!instance)
        return nullptr;
    PLv2Instance* made = new PLv2Instance;
    made->m_instance = instance;
    return made;
}

// LV2 wants an active instance deactivated before its cleanup; Deactivate does nothing when that
// has already happened.
PLv2Instance::~PLv2Instance()
{
    if (!m_instance)
        return;
    Deactivate();
    lilv_instance_free(static_cast<LilvInstance*>(m_instance));
}

// The plug-in keeps the pointer, so the buffer must stay valid for each Run until the port is
// connected elsewhere. No lock is taken here or in the calls below, so they must not overlap on
// one instance.
void PLv2Instance::ConnectPort(uint32_t port, void* data)
{
    lilv_instance_connect_port(static_cast<LilvInstance*>(m_instance), port, data);
}

// LV2 allows no second activation without a deactivation between, so a repeated call returns
// early.
void PLv2Instance::Activate()
{
    if (m_active)
        return;
    lilv_instance_activate(static_cast<LilvInstance*>(m_instance));
    m_active = true;
}

void PLv2Instance::Deactivate()
{
    if (!m_active)
        return;
    lilv_instance_deactivate(static_cast<LilvInstance*>(m_instance));
    m_active = false;
}

// Does not activate by itself: Activate comes first. The connected audio buffers must hold at
// least this many samples.
void PLv2Instance::Run(uint32_t frames) { lilv_instance_run(static_cast<LilvInstance*>(m_instance), frames); }
