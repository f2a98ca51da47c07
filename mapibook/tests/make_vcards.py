#!/usr/bin/python3
"""Writes the vCard fixtures of the contact-source tests with python3-vobject.

make_vcards.py set DIR     the fixture set: persons, groups, a nested chain,
                           a cycle and one malformed card
make_vcards.py bulk DIR N  N persons, one file each, and one malformed file
"""
import os
import sys

import vobject


def person(uid, given, family, org=None, tels=(), emails=(), version=None):
    card = vobject.vCard()
    if version:
        card.add('version').value = version
    card.add('uid').value = uid
    card.add('fn').value = (given + ' ' + family).strip()
    card.add('n').value = vobject.vcard.Name(family=family, given=given)
    if org:
        card.add('org').value = list(org)
    for number, types in tels:
        tel = card.add('tel')
        tel.value = number
        tel.type_param = types
    for address, types in emails:
        email = card.add('email')
        email.value = address
        if types:
            email.type_param = types
    return card


def group(uid, name, members):
    card = vobject.vCard()
    card.add('version').value = '4.0'
    card.add('uid').value = uid
    card.add('fn').value = name
    card.add('kind').value = 'group'
    for m in members:
        card.add('member').value = m
    return card


def write(path, cards):
    with open(path, 'w', encoding='utf-8', newline='') as f:
        for c in cards:
            f.write(c.serialize())


def fixture_set(out):
    os.makedirs(out, exist_ok=True)
    write(os.path.join(out, 'alice.vcf'), [person(
        'urn:uuid:aaaaaaaa-0000-0000-0000-000000000001', 'Alice', 'Ärger', ('Example Ltd', 'Sales'),
        tels=[('+49 30 1111', ['WORK', 'VOICE']), ('+49 30 2222', ['WORK', 'FAX']),
              ('+49 170 3333', ['CELL']), ('+49 30 4444', ['HOME', 'FAX'])],
        emails=[('alice@example.com', ['INTERNET'])])])
    write(os.path.join(out, 'bob.vcf'), [person(
        'bob-uid', 'Bob', 'Builder', ('Builders',),
        tels=[('+1 555 0100', ['HOME', 'FAX']), ('+1 555 0101', ['VOICE', 'PREF'])],
        emails=[('C=DE;O=Builders;S=Bob', ['X400'])])])
    write(os.path.join(out, 'carol.vcf'), [person(
        'carol-uid', 'Carol', 'Cell', tels=[('+44 7700 900000', ['CELL'])],
        emails=[('carol@example.org', [])])])
    write(os.path.join(out, 'dan.vcf'), [person(
        'dan-uid', 'Dan', 'Direct', tels=[('+33 1 5555', ['FAX']), ('+33 1 6666', ['VOICE'])])])
    # Groups: a team of Alice and Bob; a chain of 12 nested lists, each with
    # one person of its own; two lists that contain each other and themselves.
    cards = [group('team-uid', 'Team', ['urn:uuid:aaaaaaaa-0000-0000-0000-000000000001', 'bob-uid',
                                        'urn:uuid:missing-member'])]
    for i in range(12):
        members = ['level%d-person' % i]
        if i < 11:
            members.append('level%d-list' % (i + 1))
        cards.append(group('level%d-list' % i, 'Level %d' % i, members))
        cards.append(person('level%d-person' % i, 'Person', 'L%d' % i, tels=[('+1 000 %04d' % i, ['WORK', 'FAX'])]))
    cards.append(group('ring-a', 'Ring A', ['ring-a', 'ring-b', 'carol-uid', 'ring-b']))
    cards.append(group('ring-b', 'Ring B', ['ring-a', 'ring-b', 'dan-uid']))
    write(os.path.join(out, 'groups.vcf'), cards)
    with open(os.path.join(out, 'broken.vcf'), 'w', encoding='utf-8') as f:
        f.write('BEGIN:VCARD\r\nVERSION:3.0\r\nFN:No colon here\r\nTEL\r\nEND:VCARD\r\n')


def bulk(out, count):
    os.makedirs(out, exist_ok=True)
    for i in range(count):
        card = person('bulk-%05d' % i, 'Given%05d' % i, 'Family%05d' % i, ('Company %d' % (i % 97), 'Dept'),
                      tels=[('+49 30 %07d' % i, ['WORK', 'FAX']), ('+49 30 %07d' % (i + 1), ['WORK', 'VOICE'])],
                      emails=[('person%05d@example.com' % i, ['INTERNET'])])
        write(os.path.join(out, 'c%05d.vcf' % i), [card])
    with open(os.path.join(out, 'zz-broken.vcf'), 'w', encoding='utf-8') as f:
        f.write('BEGIN:VCARD\r\nVERSION:9.9\r\nFN:Broken\r\nEND:VCARD\r\n')


if __name__ == '__main__':
    if sys.argv[1] == 'set':
        fixture_set(sys.argv[2])
    else:
        bulk(sys.argv[2], int(sys.argv[3]))
