#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""Writes a synthetic GTFS-JP feed of a city's bus network into a folder.

At scale 1: 5,000 stops, 300 routes, 30,000 trips and 1,000,000 stop times (about 44 MB,
stop_times.txt the bulk of it); scale N multiplies stops, routes and trips by N. Zone fares,
readings (ja-Hrkt) and English names (en) in translations.txt; trips run from 05:00 until
after midnight (times past 24:00:00). The same scale always gives the same bytes.

    tools/make-city-feed.py OUT_FOLDER [--scale N] [--zip]

--zip also writes OUT_FOLDER.zip with the same files. Prints one trip id of the feed (the
benchmark imports it).
"""
import argparse
import os
import zipfile

PREFIX = [("中央", "ちゅうおう", "Chuo"), ("東", "ひがし", "Higashi"), ("西", "にし", "Nishi"),
          ("南", "みなみ", "Minami"), ("北", "きた", "Kita"), ("新", "しん", "Shin"),
          ("大", "おお", "O"), ("本", "ほん", "Hon"), ("若葉", "わかば", "Wakaba"),
          ("青葉", "あおば", "Aoba"), ("桜", "さくら", "Sakura"), ("松原", "まつばら", "Matsubara"),
          ("緑", "みどり", "Midori"), ("港", "みなと", "Minato"), ("旭", "あさひ", "Asahi"),
          ("栄", "さかえ", "Sakae")]
MIDDLE = [("山", "やま", "yama"), ("川", "かわ", "kawa"), ("田", "た", "ta"), ("野", "の", "no"),
          ("原", "はら", "hara"), ("沢", "さわ", "sawa"), ("島", "しま", "shima"), ("浜", "はま", "hama"),
          ("岡", "おか", "oka"), ("森", "もり", "mori"), ("谷", "たに", "tani"), ("宮", "みや", "miya"),
          ("台", "だい", "dai"), ("丘", "おか", "oka"), ("橋", "はし", "hashi"), ("崎", "さき", "saki")]
SUFFIX = [("", "", ""), ("町", "まち", "-machi"), ("駅前", "えきまえ", " Station"),
          ("一丁目", "いっちょうめ", " 1-chome"), ("二丁目", "にちょうめ", " 2-chome"),
          ("団地", "だんち", " Danchi"), ("公園", "こうえん", " Park"), ("病院前", "びょういんまえ", " Hospital"),
          ("小学校", "しょうがっこう", " Elementary School"), ("車庫", "しゃこ", " Depot"),
          ("入口", "いりぐち", " Entrance"), ("市役所", "しやくしょ", " City Hall"),
          ("中学校", "ちゅうがっこう", " Junior High School"), ("神社", "じんじゃ", " Shrine"),
          ("西口", "にしぐち", " West Exit"), ("東口", "ひがしぐち", " East Exit"),
          ("北口", "きたぐち", " North Exit"), ("南口", "みなみぐち", " South Exit"),
          ("通り", "どおり", "-dori"), ("会館", "かいかん", " Hall")]

ZONES = 20
TRIPS_PER_ROUTE = 100


def stop_name(k):
    """Name, reading and English name of stop k (distinct for k < 5,120, then numbered)."""
    p, m, s = PREFIX[k % 16], MIDDLE[(k // 16) % 16], SUFFIX[(k // 256) % 20]
    lap = k // 5120
    name, reading, english = p[0] + m[0] + s[0], p[1] + m[1] + s[1], (p[2] + m[2]).capitalize() + s[2]
    if lap:
        name, reading, english = f"{name}第{lap + 1}", f"{reading}だい{lap + 1}", f"{english} {lap + 1}"
    return name, reading, english


def hms(seconds):
    return f"{seconds // 3600:02d}:{seconds // 60 % 60:02d}:{seconds % 60:02d}"


def write(folder, scale):
    os.makedirs(folder, exist_ok=True)
    stops, routes = 5000 * scale, 300 * scale
    rng = 12345

    def rand(n):
        nonlocal rng
        rng = (rng * 1103515245 + 12345) % 2**31
        return rng % n

    def out(name):
        return open(os.path.join(folder, name), "w", encoding="utf-8", newline="")

    with out("agency.txt") as f:
        f.write("agency_id,agency_name,agency_url,agency_timezone,agency_lang\r\n")
        f.write("C1,ゼルモラ市営バス,https://example.invalid/,Asia/Tokyo,ja\r\n")
    with out("calendar.txt") as f:
        f.write("service_id,monday,tuesday,wednesday,thursday,friday,saturday,sunday,start_date,end_date\r\n")
        f.write("平日,1,1,1,1,1,0,0,20240401,20250331\r\n土休日,0,0,0,0,0,1,1,20240401,20250331\r\n")
    with out("stops.txt") as f, out("translations.txt") as t:
        f.write("stop_id,stop_name,stop_lat,stop_lon,zone_id\r\n")
        t.write("table_name,field_name,language,translation,record_id,record_sub_id,field_value\r\n")
        for k in range(stops):
            name, reading, english = stop_name(k)
            f.write(f"S{k:05d},{name},{35 + k / 100000:.6f},{139 + k / 100000:.6f},Z{k * ZONES // stops + 1}\r\n")
            t.write(f"stops,stop_name,ja-Hrkt,{reading},S{k:05d},,\r\n")
            t.write(f"stops,stop_name,en,{english},S{k:05d},,\r\n")
    with out("fare_attributes.txt") as f, out("fare_rules.txt") as r:
        f.write("fare_id,price,currency_type,payment_method,transfers\r\n")
        r.write("fare_id,route_id,origin_id,destination_id,contains_id\r\n")
        for d in range(ZONES):
            f.write(f"F{d},{180 + 40 * d},JPY,0,0\r\n")
        for o in range(1, ZONES + 1):
            for d in range(1, ZONES + 1):
                r.write(f"F{abs(o - d)},,Z{o},Z{d},\r\n")
    # Routes of 33 or 34 stops: 10,000 stops in all patterns, so 1,000,000 stop times at
    # 100 trips a route.
    patterns = []
    for r in range(routes):
        length = 34 if r % 3 == 0 else 33
        start = rand(stops)
        step = 1 + rand(7)
        patterns.append([(start + i * step) % stops for i in range(length)])
    first_trip = None
    with out("routes.txt") as f, out("trips.txt") as t, out("stop_times.txt") as st:
        f.write("route_id,agency_id,route_short_name,route_long_name,route_type\r\n")
        t.write("route_id,service_id,trip_id,trip_headsign,direction_id\r\n")
        st.write("trip_id,arrival_time,departure_time,stop_id,stop_sequence,pickup_type,drop_off_type\r\n")
        for r, pattern in enumerate(patterns):
            first, last = stop_name(pattern[0])[0], stop_name(pattern[-1])[0]
            f.write(f"R{r:04d},C1,{r + 1}系統,{first}～{last},3\r\n")
            for n in range(TRIPS_PER_ROUTE):
                direction = n % 2
                stops_of = pattern if direction == 0 else pattern[::-1]
                trip = f"R{r:04d}-{n:03d}"
                first_trip = first_trip or trip
                service = "平日" if n % 4 else "土休日"
                t.write(f"R{r:04d},{service},{trip},{stop_name(stops_of[-1])[0]},{direction}\r\n")
                # 05:00 to about 26:00: the last trips run past midnight.
                time = 5 * 3600 + n * 720 + rand(300)
                for i, s in enumerate(stops_of):
                    pickup = 1 if i == len(stops_of) - 1 else 0
                    drop = 1 if i == 0 else 0
                    st.write(f"{trip},{hms(time)},{hms(time + 20)},S{s:05d},{i + 1},{pickup},{drop}\r\n")
                    time += 80 + rand(100)
    return first_trip


def main():
    ap = argparse.ArgumentParser(description="Writes a synthetic city GTFS-JP feed.")
    ap.add_argument("folder")
    ap.add_argument("--scale", type=int, default=1)
    ap.add_argument("--zip", action="store_true")
    a = ap.parse_args()
    trip = write(a.folder, a.scale)
    if a.zip:
        with zipfile.ZipFile(a.folder.rstrip("/") + ".zip", "w", zipfile.ZIP_DEFLATED) as z:
            for name in sorted(os.listdir(a.folder)):
                z.write(os.path.join(a.folder, name), name)
    print(trip)


if __name__ == "__main__":
    main()
