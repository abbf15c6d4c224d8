// Interop helper for the save-file tests: the progress record exactly as the game declares
// it, serialised with the real BinaryFormatter. Compile with `mcs -out:Shellwalk.exe` so that
// the assembly is named "Shellwalk", like the library the game's own writer names.
//
//   mono Shellwalk.exe write KIND SAVE JSON   serialise record KIND (empty, typical, full,
//                                             shared or other) to SAVE and describe it in JSON
//   mono Shellwalk.exe read SAVE JSON         deserialise SAVE and describe it in JSON
//
// The JSON has the save tool's dump shape; non-ASCII characters are written as \u escapes so
// that the file is plain ASCII whatever the console encoding.
using System;
using System.Collections.Generic;
using System.IO;
using System.Runtime.Serialization.Formatters.Binary;
using System.Text;

[Serializable]
public class PlayerData {
  public enum AchIDs {
    ACH_01, ACH_02, ACH_03, ACH_04, ACH_05, ACH_06, ACH_07, ACH_08, ACH_09,
    ACH_10, ACH_11, ACH_12, ACH_13, ACH_14, ACH_15, ACH_16, ACH_17
  }

  public List<string> names;
  public List<string> scrollID;
  public int storyCount;
  public List<AchIDs> achievements;

  public PlayerData() {
    names = new List<string>();
    scrollID = new List<string>();
    storyCount = 0;
    achievements = new List<AchIDs>();
  }
}

// A serialisable class that is not the progress record.
[Serializable]
public class OtherData {
  public string title = "not a save";
  public int count = 3;
}

public static class PlayerDataInterop {
  static PlayerData Build(string kind) {
    var data = new PlayerData();
    if (kind == "empty") return data;
    if (kind == "typical") {
      // Five entries leave the lists with capacity 8, so the arrays end in nulls (or zeros).
      for (int level = 1; level <= 5; level++) data.names.Add("World_1:" + level);
      data.scrollID.Add("11");
      data.scrollID.Add("13");
      data.storyCount = 2;
      data.achievements.Add(PlayerData.AchIDs.ACH_10);
      data.achievements.Add(PlayerData.AchIDs.ACH_01);
      data.achievements.Add(PlayerData.AchIDs.ACH_05);
      return data;
    }
    if (kind == "full") {
      for (int world = 1; world <= 8; world++) {
        for (int level = 1; level <= 9; level++) {
          data.names.Add("World_" + world + ":" + level);
          data.scrollID.Add(world.ToString() + level.ToString());
        }
      }
      data.storyCount = 8;
      for (int ach = 16; ach >= 0; ach--) data.achievements.Add((PlayerData.AchIDs)ach);
      return data;
    }
    if (kind == "shared") {
      // Non-ASCII text, a length prefix longer than one byte, and one string instance used
      // three times, which the formatter writes once and then refers to.
      string shared = "W\u00f6rld_\u00fc:1";
      data.names.Add(shared);
      data.names.Add(new string('a', 300));
      data.names.Add(shared);
      data.scrollID.Add(shared);
      data.storyCount = -1;
      data.achievements.Add(PlayerData.AchIDs.ACH_17);
      return data;
    }
    throw new ArgumentException("unknown record kind " + kind);
  }

  static string Quote(string text) {
    var sb = new StringBuilder("\"");
    foreach (char c in text) {
      if (c == '"' || c == '\\') {
        sb.Append('\\').Append(c);
      } else if (c < 0x20 || c > 0x7e) {
        sb.AppendFormat("\\u{0:x4}", (int)c);
      } else {
        sb.Append(c);
      }
    }
    return sb.Append('"').ToString();
  }

  static string Describe(PlayerData data) {
    var parts = new List<string>();
    foreach (string name in data.names) parts.Add(Quote(name));
    string names = string.Join(",", parts.ToArray());
    parts.Clear();
    foreach (string scroll in data.scrollID) parts.Add(Quote(scroll));
    string scrolls = string.Join(",", parts.ToArray());
    parts.Clear();
    foreach (PlayerData.AchIDs ach in data.achievements) parts.Add(Quote(ach.ToString()));
    string achievements = string.Join(",", parts.ToArray());
    return "{\"names\":[" + names + "],\"scrollID\":[" + scrolls + "],\"storyCount\":" +
           data.storyCount + ",\"achievements\":[" + achievements + "]}";
  }

  static void WriteText(string path, string text) {
    File.WriteAllText(path, text + "\n", new UTF8Encoding(false));
  }

  static int Main(string[] args) {
    var formatter = new BinaryFormatter();
    if (args.Length == 4 && args[0] == "write") {
      object graph = args[1] == "other" ? (object)new OtherData() : Build(args[1]);
      using (var stream = File.Create(args[2])) formatter.Serialize(stream, graph);
      WriteText(args[3], graph is PlayerData ? Describe((PlayerData)graph) : "{}");
      return 0;
    }
    if (args.Length == 3 && args[0] == "read") {
      object graph;
      using (var stream = File.OpenRead(args[1])) graph = formatter.Deserialize(stream);
      var data = graph as PlayerData;
      if (data == null) {
        Console.Error.WriteLine("root object is " + graph.GetType().FullName);
        return 1;
      }
      WriteText(args[2], Describe(data));
      return 0;
    }
    Console.Error.WriteLine("usage: Shellwalk.exe write KIND SAVE JSON | read SAVE JSON");
    return 2;
  }
}
